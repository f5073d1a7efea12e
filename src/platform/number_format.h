#pragma once
// Numbers as the mail table shows them: the formats "#,##0" and "#,##0.00"
// with the grouping and decimal symbols of the regional settings.
#include <string>

#include "platform/variant.h"

namespace q7 {

struct NumberSymbols {
  std::string grouping = ",";
  std::string decimal_point = ".";
};

// The symbols of the POSIX locale `posixLocale` (e.g. "de_DE.UTF-8") as UTF-8
// text, read from the system's locale data without touching the process's
// own locale. An empty name, or a locale that the system cannot load, gives
// "," and ".". A locale without a thousands separator (such as "C") gives an
// empty grouping symbol, so its numbers show ungrouped.
NumberSymbols RegionalSymbols(const std::string& posixLocale);

// `value` with the integer digits grouped by threes, exactly `decimals`
// digits after the decimal point (none and no point for 0) and a minus sign
// before a negative value; "#,##0" is decimals 0, "#,##0.00" decimals 2.
// Rounds a half away from zero. A Decimal is formatted exactly; a Double goes
// through its shortest round-trip decimal text, so 0.1 + 0.2 shows as 0.30; an
// Integer, a Long and numeric text are accepted too. A value that rounds to
// zero shows without a minus sign.
// Throws 13 for Null, Empty and every other kind (callers map Null to 0
// first) and for text that is no number, 6 for an infinite or NaN Double, and
// 5 for `decimals` outside 0..30.
std::string FormatNumber(const Variant& value, int decimals, const NumberSymbols& symbols);

}  // namespace q7
