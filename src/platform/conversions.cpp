#include "platform/conversions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/error.h"

namespace q7 {
namespace {

// The first and last days that a date can hold, 1 January 100 and
// 31 December 9999, as day serials. A number outside them is no date.
constexpr double kFirstDaySerial = -657434.0;
constexpr double kLastDaySerial = 2958465.0;
constexpr int kFirstYear = 100;
constexpr int kLastYear = 9999;
constexpr int64_t kSecondsPerDay = 86400;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips a run of digits; true when there was at least one.
bool SkipDigits(std::string_view text, size_t& pos) {
  const size_t start = pos;
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos > start;
}

// True for "[+-]digits[.digits][e[+-]digits]", where either digit run around
// the point may be missing but not both.
bool IsNumberText(std::string_view text) {
  size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  bool digits = SkipDigits(text, pos);
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    digits = SkipDigits(text, pos) || digits;
  }
  if (!digits) return false;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (!SkipDigits(text, pos)) return false;
  }
  return pos == text.size();
}

// Where the first significant digit of number text stands: 1 for the units,
// 2 for the tens, 0 for the tenths, -1 for the hundredths. Only its sign is
// needed, to tell a number too large for a double from one too small.
int64_t DecimalOrder(std::string_view number) {
  const size_t e = number.find_first_of("eE");
  int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = number.substr(e + 1);
    const bool negative = digits.front() == '-';
    if (digits.front() == '-' || digits.front() == '+') digits.remove_prefix(1);
    for (char c : digits) exponent = std::min<int64_t>(exponent * 10 + (c - '0'), int64_t{1} << 40);
    if (negative) exponent = -exponent;
  }
  std::string_view mantissa = number.substr(0, e);
  if (mantissa.front() == '-' || mantissa.front() == '+') mantissa.remove_prefix(1);
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view fraction = mantissa.substr(std::min(point + 1, mantissa.size()));
  const size_t firstWhole = whole.find_first_not_of('0');
  if (firstWhole != std::string_view::npos) {
    return static_cast<int64_t>(whole.size() - firstWhole) + exponent;
  }
  const size_t firstFraction = fraction.find_first_not_of('0');
  if (firstFraction == std::string_view::npos) return 0;
  return exponent - static_cast<int64_t>(firstFraction);
}

// The number that `text` spells, blanks around it allowed; nothing when it is
// no number. A number too large for a double is an overflow.
std::optional<double> ParseNumber(std::string_view text) {
  text = TrimBlanks(text);
  if (!IsNumberText(text)) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // from_chars reports underflow the same way; a tiny value is just zero.
    if (DecimalOrder(text) <= 0) return 0.0;
    throw Error::Overflow();
  }
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Rounds to the nearest whole number, a tie to the even one, independent of
// the floating-point environment's rounding mode.
double RoundHalfEven(double value) {
  const double lower = std::floor(value);
  const double fraction = value - lower;
  if (fraction > 0.5) return lower + 1.0;
  if (fraction < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

int64_t PowerOfTen(int exponent) {
  int64_t result = 1;
  for (int i = 0; i < exponent; ++i) result *= 10;
  return result;
}

// A decimal rounded to a whole number, a tie to the even one, exactly.
int64_t RoundHalfEven(Decimal d) {
  if (d.scale <= 0) return d.units;
  const int64_t divisor = PowerOfTen(d.scale);
  int64_t quotient = d.units / divisor;
  const int64_t remainder = d.units % divisor;  // same sign as units
  const int64_t twice = (remainder < 0 ? -remainder : remainder) * 2;
  const bool awayFromZero = twice > divisor || (twice == divisor && quotient % 2 != 0);
  if (awayFromZero) quotient += (d.units < 0) ? -1 : 1;
  return quotient;
}

int64_t CheckedRange(double rounded, int64_t minimum, int64_t maximum) {
  if (!(rounded >= static_cast<double>(minimum) && rounded <= static_cast<double>(maximum))) {
    throw Error::Overflow();  // also NaN
  }
  return static_cast<int64_t>(rounded);
}

int64_t CheckedRange(int64_t value, int64_t minimum, int64_t maximum) {
  if (value < minimum || value > maximum) throw Error::Overflow();
  return value;
}

// The whole number of `v` by the rules of ToInteger, within [minimum, maximum].
int64_t ToWholeNumber(const Variant& v, int64_t minimum, int64_t maximum) {
  switch (v.kind()) {
    case VariantKind::Empty:
      return 0;
    case VariantKind::Null:
      throw Error::InvalidUseOfNull();
    case VariantKind::Integer:
      return CheckedRange(int64_t{v.AsInteger()}, minimum, maximum);
    case VariantKind::Long:
      return CheckedRange(int64_t{v.AsLong()}, minimum, maximum);
    case VariantKind::Boolean:
      return v.AsBoolean() ? -1 : 0;
    case VariantKind::Decimal:
      return CheckedRange(RoundHalfEven(v.AsDecimal()), minimum, maximum);
    case VariantKind::Double:
    case VariantKind::Date:
    case VariantKind::String:
      return CheckedRange(RoundHalfEven(ToDouble(v)), minimum, maximum);
    case VariantKind::Object:
      break;
  }
  throw Error::TypeMismatch();
}

constexpr int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  // Counts from 1 March of year 0 so that the leap day ends each cycle year.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;  // 0 is 1 January 1970
}

struct CivilDay {
  int64_t year, month, day;
};

CivilDay CivilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const int64_t month = shiftedMonth + (shiftedMonth < 10 ? 3 : -9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

constexpr int64_t kSerialZeroDays = DaysFromCivil(1899, 12, 30);

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (month == 2 && IsLeapYear(year)) ? 29 : kDays[static_cast<size_t>(month - 1)];
}

// Reads exactly `count` digits at `pos`.
std::optional<int> ReadDigits(std::string_view text, size_t& pos, size_t count) {
  if (pos + count > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!IsDigit(text[pos + i])) return std::nullopt;
    value = value * 10 + (text[pos + i] - '0');
  }
  pos += count;
  return value;
}

bool Expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// "hh:mm[:ss]" from `pos` to the end of `text`.
bool ReadTime(std::string_view text, size_t& pos, CivilDateTime& c) {
  const auto hour = ReadDigits(text, pos, 2);
  if (!hour || !Expect(text, pos, ':')) return false;
  const auto minute = ReadDigits(text, pos, 2);
  if (!minute) return false;
  std::optional<int> second = 0;
  if (pos < text.size()) {
    if (!Expect(text, pos, ':')) return false;
    second = ReadDigits(text, pos, 2);
    if (!second) return false;
  }
  c.hour = *hour, c.minute = *minute, c.second = *second;
  return pos == text.size() && c.hour < 24 && c.minute < 60 && c.second < 60;
}

// "yyyy-mm-dd", optionally followed by " hh:mm[:ss]" or "Thh:mm[:ss]".
std::optional<CivilDateTime> ParseIsoDate(std::string_view text) {
  CivilDateTime c{0, 0, 0, 0, 0, 0};
  size_t pos = 0;
  const auto year = ReadDigits(text, pos, 4);
  if (!year || !Expect(text, pos, '-')) return std::nullopt;
  const auto month = ReadDigits(text, pos, 2);
  if (!month || !Expect(text, pos, '-')) return std::nullopt;
  const auto day = ReadDigits(text, pos, 2);
  if (!day) return std::nullopt;
  c.year = *year, c.month = *month, c.day = *day;
  if (c.year < kFirstYear || c.month < 1 || c.month > 12) return std::nullopt;
  if (c.day < 1 || c.day > DaysInMonth(c.year, c.month)) return std::nullopt;
  if (pos == text.size()) return c;
  if (!Expect(text, pos, ' ') && !Expect(text, pos, 'T')) return std::nullopt;
  if (!ReadTime(text, pos, c)) return std::nullopt;
  return c;
}

Date SerialToDate(double serial) {
  // Past the last day's end or before the first day's start is no date.
  if (!(serial > kFirstDaySerial - 1.0 && serial < kLastDaySerial + 1.0)) {
    throw Error::Overflow();
  }
  return Date{serial};
}

std::string DoubleText(double value) {
  // Ordinary magnitudes in plain decimals, the rest with an exponent, each in
  // the fewest digits that read back as the same double.
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e15);
  std::array<char, 400> buffer{};
  const auto format = plain ? std::chars_format::fixed : std::chars_format::scientific;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format);
  std::string text(buffer.data(), result.ptr);
  if (text == "-0") return "0";
  for (char& c : text) {
    if (c == 'e') c = 'E';  // 1E+15, as the system has always written it
  }
  return text;
}

// `value` (not negative) in at least `width` digits, zeros in front.
std::string Padded(int value, size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string DateText(Date d) {
  const CivilDateTime c = ToCivil(d);
  std::string text = Padded(c.year, 4) + "-" + Padded(c.month, 2) + "-" + Padded(c.day, 2);
  if (c.hour != 0 || c.minute != 0 || c.second != 0) {
    text += " " + Padded(c.hour, 2) + ":" + Padded(c.minute, 2) + ":" + Padded(c.second, 2);
  }
  return text;
}

}  // namespace

int16_t ToInteger(const Variant& v) {
  return static_cast<int16_t>(
      ToWholeNumber(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

int32_t ToLong(const Variant& v) {
  return static_cast<int32_t>(
      ToWholeNumber(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

double ToDouble(const Variant& v) {
  switch (v.kind()) {
    case VariantKind::Empty:
      return 0.0;
    case VariantKind::Null:
      throw Error::InvalidUseOfNull();
    case VariantKind::Integer:
      return v.AsInteger();
    case VariantKind::Long:
      return v.AsLong();
    case VariantKind::Double:
      return v.AsDouble();
    case VariantKind::Date:
      return v.AsDate().serial;
    case VariantKind::Boolean:
      return v.AsBoolean() ? -1.0 : 0.0;
    case VariantKind::Decimal:
      return v.AsDecimal().ToDouble();
    case VariantKind::String:
      if (const auto number = ParseNumber(v.AsString())) return *number;
      break;
    case VariantKind::Object:
      break;
  }
  throw Error::TypeMismatch();
}

Date ToDate(const Variant& v) {
  switch (v.kind()) {
    case VariantKind::Null:
      throw Error::InvalidUseOfNull();
    case VariantKind::Date:
      return v.AsDate();
    case VariantKind::String: {
      const std::string_view text = TrimBlanks(v.AsString());
      if (const auto civil = ParseIsoDate(text)) return FromCivil(*civil);
      if (const auto number = ParseNumber(text)) return SerialToDate(*number);
      throw Error::TypeMismatch();
    }
    case VariantKind::Object:
      throw Error::TypeMismatch();
    default:
      return SerialToDate(ToDouble(v));
  }
}

std::string ToText(const Variant& v) {
  switch (v.kind()) {
    case VariantKind::Empty:
      return "";
    case VariantKind::Null:
      throw Error::InvalidUseOfNull();
    case VariantKind::Integer:
      return std::to_string(v.AsInteger());
    case VariantKind::Long:
      return std::to_string(v.AsLong());
    case VariantKind::Double:
      return DoubleText(v.AsDouble());
    case VariantKind::Date:
      return DateText(v.AsDate());
    case VariantKind::Boolean:
      return v.AsBoolean() ? "True" : "False";
    case VariantKind::String:
      return v.AsString();
    case VariantKind::Decimal:
      return v.AsDecimal().ToString();
    case VariantKind::Object:
      break;
  }
  throw Error::TypeMismatch();
}

std::string TextOrEmpty(const Variant& v) { return v.IsNull() ? std::string() : ToText(v); }

void AppendText(std::string& out, const Variant& v) {
  if (v.kind() == VariantKind::String) {
    out += v.AsString();
  } else {
    out += ToText(v);
  }
}

int16_t SubtractInteger(int16_t a, int16_t b) {
  const int difference = int{a} - int{b};
  return static_cast<int16_t>(CheckedRange(int64_t{difference}, std::numeric_limits<int16_t>::min(),
                                           std::numeric_limits<int16_t>::max()));
}

CivilDateTime ToCivil(Date d) {
  const double serial = SerialToDate(d.serial).serial;
  // As in automation dates, the whole part counts days and the fraction, by
  // its size alone, the time since that day's midnight: -1.25 is 29 December
  // 1899 06:00, and -0.5 is the same as 0.5.
  const double wholeDays = std::trunc(serial);
  const double timeOfDay = std::fabs(serial - wholeDays);
  int64_t days = static_cast<int64_t>(wholeDays);
  int64_t seconds = std::llround(timeOfDay * static_cast<double>(kSecondsPerDay));
  if (seconds >= kSecondsPerDay) {
    seconds -= kSecondsPerDay;
    ++days;
  }
  const CivilDay civil = CivilFromDays(days + kSerialZeroDays);
  return {static_cast<int>(civil.year),        static_cast<int>(civil.month),
          static_cast<int>(civil.day),         static_cast<int>(seconds / 3600),
          static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
}

Date FromCivil(const CivilDateTime& c) {
  if (c.year < kFirstYear || c.year > kLastYear) throw Error::Overflow();
  const int64_t days = DaysFromCivil(c.year, c.month, c.day) - kSerialZeroDays;
  const double timeOfDay =
      static_cast<double>(int64_t{c.hour} * 3600 + int64_t{c.minute} * 60 + c.second) /
      static_cast<double>(kSecondsPerDay);
  const double wholeDays = static_cast<double>(days);
  return Date{days < 0 ? wholeDays - timeOfDay : wholeDays + timeOfDay};
}

}  // namespace q7
