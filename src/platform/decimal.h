#pragma once
// An exact decimal number: units scaled by 10^-scale. Amounts that the database
// returns as decimal(18,2) travel as Decimal so that money never passes through
// binary floating point.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace q7 {

struct Decimal {
  int64_t units = 0;  // the value times 10^scale
  int scale = 0;      // digits after the point, 0..18

  // "-1234.50" style text, exactly `scale` digits after the point.
  std::string ToString() const;
  double ToDouble() const;
  // The value rounded to `newScale` places, a half away from zero (as SQL Server
  // rounds on conversion). Throws Error 6 when the result does not fit.
  Decimal Rescaled(int newScale) const;

  // Parses "[-+]digits[.digits]" (surrounding blanks allowed). Nothing else,
  // and nothing that does not fit exactly: more than 18 places or beyond int64.
  static std::optional<Decimal> Parse(std::string_view text);
  // The nearest decimal to `value` at `scale` places, through its shortest
  // round-trip text, so 0.1 becomes exactly 0.10.
  static Decimal FromDouble(double value, int scale);

  // Equal values are equal whatever their scales: 1.5 == 1.50.
  friend bool operator==(const Decimal& a, const Decimal& b);
};

}  // namespace q7
