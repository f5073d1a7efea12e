#pragma once
// The system's own conversions of a Variant, with the errors of the
// conventions: 6 overflow, 13 type mismatch, 94 Null taken as a value.
#include <cstdint>
#include <string>

#include "platform/variant.h"

namespace q7 {

// To a 16-bit integer: a fraction rounds to the nearest integer, a tie to the
// even one. Text is read as a number (blanks around it allowed). Empty is 0,
// True -1, False 0, a date its serial. Throws 6 outside -32768..32767 (and for
// text beyond a double's range), 13 for a value that is no number, 94 for Null.
int16_t ToInteger(const Variant& v);
// To a 32-bit integer, the same rules and range -2^31..2^31-1.
int32_t ToLong(const Variant& v);
// To a double. Throws 13 / 94 as above.
double ToDouble(const Variant& v);
// To a date. A date passes; a number is a day serial; text is an ISO 8601 date
// "yyyy-mm-dd", optionally followed by " hh:mm[:ss]" or "Thh:mm[:ss]", or a
// number. Empty is the zero date. Throws 13 for anything else, 94 for Null,
// and 6 for a serial outside 1 January 100 .. 31 December 9999.
Date ToDate(const Variant& v);
// To text. Empty is ""; numbers in decimal without a leading blank (a double
// in the fewest digits that read back the same, with an exponent such as
// "1E+15" only below 0.0001 or from 10^15 on; a Decimal with all its places);
// Booleans "True"/"False"; dates as "yyyy-mm-dd", with " hh:mm:ss" when the
// time is not midnight. Throws 94 for Null, 13 for an object.
std::string ToText(const Variant& v);
// As ToText, with Null as "": for a column that may be Null where an empty
// value means the same.
std::string TextOrEmpty(const Variant& v);
// ToText(v) appended to `out`; a string is copied once, from where it is.
void AppendText(std::string& out, const Variant& v);

// 16-bit arithmetic that overflows as the system's does (Error 6).
int16_t SubtractInteger(int16_t a, int16_t b);

// The proleptic Gregorian date of a day serial, and back. Serial 0 is
// 30 December 1899 00:00. As in automation dates, the fraction is the time
// since the day's midnight whatever the sign: -1.25 is 29 December 1899 06:00,
// and -0.5 is the same moment as 0.5. Times round to the nearest second.
// Both throw 6 outside 1 January 100 .. 31 December 9999.
struct CivilDateTime {
  int year, month, day, hour, minute, second;
};
CivilDateTime ToCivil(Date d);
Date FromCivil(const CivilDateTime& c);

}  // namespace q7
