#include "platform/decimal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "platform/error.h"

namespace q7 {
namespace {

// g++ has no standard 128-bit integer; __extension__ keeps -Wpedantic quiet.
__extension__ typedef __int128 Int128;

constexpr int kMaxScale = 18;

bool IsValidScale(int scale) { return scale >= 0 && scale <= kMaxScale; }

// 10^0 .. 10^18, the whole range that an int64 holds.
constexpr std::array<int64_t, kMaxScale + 1> kPowersOfTen = [] {
  std::array<int64_t, kMaxScale + 1> powers{};
  int64_t p = 1;
  for (auto& entry : powers) {
    entry = p;
    if (p <= std::numeric_limits<int64_t>::max() / 10) p *= 10;
  }
  return powers;
}();

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<int64_t> CheckedUnits(Int128 value) {
  if (value > std::numeric_limits<int64_t>::max() || value < std::numeric_limits<int64_t>::min()) {
    return std::nullopt;
  }
  return static_cast<int64_t>(value);
}

// The digits of a number in plain notation, split at the point, as a reader
// of "[-]int[.frac]" text sees them.
struct DigitText {
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
};

std::optional<DigitText> SplitDigits(std::string_view text) {
  DigitText digits;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    digits.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const size_t point = text.find('.');
  digits.whole = text.substr(0, point);
  if (point != std::string_view::npos) {
    digits.fraction = text.substr(point + 1);
    if (digits.fraction.empty()) return std::nullopt;
  }
  if (digits.whole.empty()) return std::nullopt;
  for (std::string_view part : {digits.whole, digits.fraction}) {
    for (char c : part) {
      if (!IsDigit(c)) return std::nullopt;
    }
  }
  return digits;
}

// The value of `digits` at `scale` places: fraction digits beyond `scale` round
// the last kept digit, a half away from zero. Nullopt when it does not fit.
std::optional<Decimal> RoundDigits(const DigitText& digits, int scale) {
  Int128 magnitude = 0;
  const Int128 limit = static_cast<Int128>(std::numeric_limits<int64_t>::max()) + 1;
  auto push = [&](char c) {
    magnitude = magnitude * 10 + (c - '0');
    return magnitude <= limit;
  };
  for (char c : digits.whole) {
    if (!push(c)) return std::nullopt;
  }
  for (int i = 0; i < scale; ++i) {
    const char c = i < static_cast<int>(digits.fraction.size()) ? digits.fraction[i] : '0';
    if (!push(c)) return std::nullopt;
  }
  if (static_cast<int>(digits.fraction.size()) > scale && digits.fraction[scale] >= '5') {
    ++magnitude;
  }
  auto units = CheckedUnits(digits.negative ? -magnitude : magnitude);
  if (!units) return std::nullopt;
  return Decimal{*units, scale};
}

}  // namespace

std::string Decimal::ToString() const {
  // The magnitude as unsigned, so that the most negative units still print.
  uint64_t magnitude = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  std::string digits = std::to_string(magnitude);
  if (scale > 0) {
    if (static_cast<int>(digits.size()) <= scale) {
      digits.insert(0, static_cast<size_t>(scale) - digits.size() + 1, '0');
    }
    digits.insert(digits.size() - static_cast<size_t>(scale), 1, '.');
  }
  return units < 0 ? "-" + digits : digits;
}

double Decimal::ToDouble() const {
  // Through the text, so that the result is the double nearest the exact value
  // rather than the quotient of two rounded doubles.
  const std::string text = ToString();
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

Decimal Decimal::Rescaled(int newScale) const {
  if (!IsValidScale(newScale) || !IsValidScale(scale)) throw Error::Overflow();
  if (newScale >= scale) {
    const Int128 widened = static_cast<Int128>(units) * kPowersOfTen[newScale - scale];
    auto fitted = CheckedUnits(widened);
    if (!fitted) throw Error::Overflow();
    return Decimal{*fitted, newScale};
  }
  const int64_t divisor = kPowersOfTen[scale - newScale];
  int64_t quotient = units / divisor;
  const int64_t remainder = units % divisor;
  // |remainder| >= divisor / 2 rounds away from zero; compared without
  // doubling the remainder so that nothing can overflow.
  const int64_t absRemainder = remainder < 0 ? -remainder : remainder;
  if (absRemainder >= divisor - absRemainder) quotient += units < 0 ? -1 : 1;
  return Decimal{quotient, newScale};
}

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  auto digits = SplitDigits(TrimBlanks(text));
  if (!digits || digits->fraction.size() > static_cast<size_t>(kMaxScale)) return std::nullopt;
  return RoundDigits(*digits, static_cast<int>(digits->fraction.size()));
}

Decimal Decimal::FromDouble(double value, int scale) {
  if (!std::isfinite(value) || !IsValidScale(scale)) throw Error::Overflow();
  // Fixed notation of the shortest text that reads back as `value`: 0.1 is
  // "0.1", not the 55 digits of its binary expansion. Beyond 10^19 nothing
  // fits anyway, so the buffer only needs to hold the fitting range.
  if (std::fabs(value) >= 1e19) throw Error::Overflow();
  std::array<char, 400> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::fixed);
  if (ec != std::errc()) throw Error::Overflow();
  auto digits = SplitDigits(std::string_view(buffer.data(), static_cast<size_t>(end - buffer.data())));
  if (!digits) throw Error::Overflow();
  auto rounded = RoundDigits(*digits, scale);
  if (!rounded) throw Error::Overflow();
  return *rounded;
}

bool operator==(const Decimal& a, const Decimal& b) {
  if (!IsValidScale(a.scale) || !IsValidScale(b.scale)) {
    return a.units == b.units && a.scale == b.scale;
  }
  const int common = a.scale > b.scale ? a.scale : b.scale;
  auto widen = [common](const Decimal& d) {
    return static_cast<Int128>(d.units) * kPowersOfTen[common - d.scale];
  };
  return widen(a) == widen(b);
}

}  // namespace q7
