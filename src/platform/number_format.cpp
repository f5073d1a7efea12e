#include "platform/number_format.h"

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "platform/conversions.h"
#include "platform/error.h"
#include "platform/text_codec.h"

namespace q7 {
namespace {

constexpr int kMostDecimals = 30;

// A number as `digits` times ten to the power `exponent`, with its sign apart,
// so that rounding and grouping work on decimal digits and never on binary
// fractions.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

DecimalDigits FromWholeNumber(int64_t value, int exponent) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic keeps the most negative value exact.
  const uint64_t magnitude =
      negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return {negative, std::to_string(magnitude), exponent};
}

DecimalDigits FromDouble(double value) {
  if (!std::isfinite(value)) throw Error::Overflow();
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::scientific);
  // The shortest round-trip text: "[-]d[.ddd]e[+-]xx".
  std::string_view text(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
  DecimalDigits d;
  d.negative = text.front() == '-';
  if (d.negative) text.remove_prefix(1);
  const size_t e = text.find('e');
  const std::string_view mantissa = text.substr(0, e);
  const size_t point = mantissa.find('.');
  int fractionDigits = 0;
  if (point == std::string_view::npos) {
    d.digits = std::string(mantissa);
  } else {
    d.digits = std::string(mantissa.substr(0, point)) + std::string(mantissa.substr(point + 1));
    fractionDigits = static_cast<int>(mantissa.size() - point - 1);
  }
  const std::string_view exponentText = text.substr(e + 1);
  const char* first = exponentText.data() + (exponentText.front() == '+' ? 1 : 0);
  int exponent = 0;
  std::from_chars(first, exponentText.data() + exponentText.size(), exponent);
  d.exponent = exponent - fractionDigits;
  return d;
}

DecimalDigits ToDecimalDigits(const Variant& value) {
  switch (value.kind()) {
    case VariantKind::Integer:
      return FromWholeNumber(value.AsInteger(), 0);
    case VariantKind::Long:
      return FromWholeNumber(value.AsLong(), 0);
    case VariantKind::Decimal:
      return FromWholeNumber(value.AsDecimal().units, -value.AsDecimal().scale);
    case VariantKind::Double:
      return FromDouble(value.AsDouble());
    case VariantKind::String:
      return FromDouble(ToDouble(value));
    default:
      throw Error::TypeMismatch();
  }
}

// Adds one in the last place of a string of decimal digits.
void Increment(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

struct FixedDigits {
  std::string whole;     // at least one digit, no leading zero unless it is "0"
  std::string fraction;  // exactly the requested number of digits
};

// The number at `decimals` places, a half rounded away from zero.
FixedDigits ToFixed(const DecimalDigits& d, size_t decimals) {
  std::string digits = d.digits;
  size_t fractionLength = 0;
  if (d.exponent >= 0) {
    digits.append(static_cast<size_t>(d.exponent), '0');
  } else {
    fractionLength = static_cast<size_t>(-static_cast<int64_t>(d.exponent));
    if (digits.size() <= fractionLength) digits.insert(0, fractionLength + 1 - digits.size(), '0');
  }
  size_t wholeLength = digits.size() - fractionLength;
  if (fractionLength > decimals) {
    const bool roundUp = digits[wholeLength + decimals] >= '5';
    digits.resize(wholeLength + decimals);
    if (roundUp) {
      const size_t before = digits.size();
      Increment(digits);
      wholeLength += digits.size() - before;
    }
  } else {
    digits.append(decimals - fractionLength, '0');
  }
  FixedDigits fixed{digits.substr(0, wholeLength), digits.substr(wholeLength)};
  const size_t firstSignificant = fixed.whole.find_first_not_of('0');
  fixed.whole =
      (firstSignificant == std::string::npos) ? "0" : fixed.whole.substr(firstSignificant);
  return fixed;
}

std::string Grouped(const std::string& whole, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) out += separator;
    out.push_back(whole[i]);
  }
  return out;
}

bool IsZero(const FixedDigits& fixed) {
  return fixed.whole == "0" && fixed.fraction.find_first_not_of('0') == std::string::npos;
}

// Owns a locale object for the length of one lookup.
class LocaleHandle {
 public:
  explicit LocaleHandle(const std::string& name)
      : locale_(newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, name.c_str(), locale_t{})) {}
  ~LocaleHandle() {
    if (locale_ != locale_t{}) freelocale(locale_);
  }
  LocaleHandle(const LocaleHandle&) = delete;
  LocaleHandle& operator=(const LocaleHandle&) = delete;

  bool Loaded() const { return locale_ != locale_t{}; }
  std::string Item(nl_item item) const { return nl_langinfo_l(item, locale_); }

 private:
  locale_t locale_;
};

}  // namespace

NumberSymbols RegionalSymbols(const std::string& posixLocale) {
  // An empty name would make newlocale read the environment; the settings
  // mean the fixed symbols by it.
  if (posixLocale.empty()) return {};
  const LocaleHandle locale(posixLocale);
  if (!locale.Loaded()) return {};
  // The locale data is in the locale's own character set; a separator such as
  // the no-break space of a Latin-1 locale must reach the mail as UTF-8.
  const std::string codeSet = locale.Item(CODESET);
  try {
    return {DecodeText(locale.Item(THOUSEP), codeSet), DecodeText(locale.Item(RADIXCHAR), codeSet)};
  } catch (const Error&) {
    return {};
  }
}

std::string FormatNumber(const Variant& value, int decimals, const NumberSymbols& symbols) {
  if (decimals < 0 || decimals > kMostDecimals) {
    throw Error(errnum::kInvalidArgument,
                "Invalid procedure call or argument: decimals " + std::to_string(decimals));
  }
  const DecimalDigits digits = ToDecimalDigits(value);
  const FixedDigits fixed = ToFixed(digits, static_cast<size_t>(decimals));
  std::string text = (digits.negative && !IsZero(fixed)) ? "-" : "";
  text += Grouped(fixed.whole, symbols.grouping);
  if (decimals > 0) text += symbols.decimal_point + fixed.fraction;
  return text;
}

}  // namespace q7
