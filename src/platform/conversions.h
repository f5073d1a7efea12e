#pragma once
// The system's own conversions of a Variant, with the errors of the
// conventions: 6 overflow, 13 type mismatch, 94 Null taken as a value.
#include <cstdint>
#include <string>

#include "platform/variant.h"

namespace q7 {

// To a 16-bit integer: a fraction rounds to the nearest integer, a tie to the
// even one. Text is read as a number (blanks around it allowed). Empty is 0.
// Throws 6 outside -32768..32767, 13 for a value that is no number, 94 for Null.
int16_t ToInteger(const Variant& v);
// To a 32-bit integer, the same rules and range -2^31..2^31-1.
int32_t ToLong(const Variant& v);
// To a double. Throws 13 / 94 as above.
double ToDouble(const Variant& v);
// To a date. A date passes; a number is a day serial; text is an ISO 8601 date
// "yyyy-mm-dd", optionally followed by " hh:mm[:ss]" or "Thh:mm[:ss]", or a
// number. Throws 13 for anything else, 94 for Null.
Date ToDate(const Variant& v);
// To text. Empty is ""; numbers in decimal without a leading blank; Booleans
// "True"/"False"; dates as ISO 8601. Throws 94 for Null, 13 for an object.
std::string ToText(const Variant& v);

// 16-bit arithmetic that overflows as the system's does (Error 6).
int16_t SubtractInteger(int16_t a, int16_t b);

// The calendar date of a day serial, and back.
struct CivilDateTime {
  int year, month, day, hour, minute, second;
};
CivilDateTime ToCivil(Date d);
Date FromCivil(const CivilDateTime& c);

}  // namespace q7
