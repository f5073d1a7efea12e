/*
 * Pins down Decimal as a 64-bit count of units with a number of decimal places: {12345, 3} is
 * 12.345. Tables cover parsing, printing, rescaling, conversion to and from double, and
 * comparison. They go up to the ends of int64_t, beyond which Parse returns no value while
 * Rescaled and FromDouble throw error 6.
 */
#include "platform/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "caught_error.h"

namespace q7 {
namespace {

using test::CaughtError;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Compares both fields, because Decimal's own equality takes 1.5 and 1.50 as the same and would
// hide a wrong scale.
void ExpectExactly(const Decimal& actual, int64_t units, int scale) {
  EXPECT_EQ(actual.units, units);
  EXPECT_EQ(actual.scale, scale);
}

TEST(DecimalTest, ParseReadsDigitsExactlyWithTheirScale) {
  struct Case {
    const char* text;
    int64_t units;
    int scale;
  };
  const Case cases[] = {
      {"1234567.5", 12345675, 1},
      {" -0.50\t", -50, 2},
      {"+7", 7, 0},
      {"0.000000000000000001", 1, 18},
      {"-9223372036854775808", kMin, 0},
      {"922337203685477580.7", kMax, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = Decimal::Parse(c.text);
    ASSERT_TRUE(parsed.has_value());
    ExpectExactly(*parsed, c.units, c.scale);
  }
}

// The last two texts are plain digits that do not fit: one unit above kMax, and 19 decimal places
// where 18 still parse.
TEST(DecimalTest, ParseRefusesAnythingButPlainDigits) {
  for (const char* text : {"", " ", "abc", "1.", ".5", "1.2.3", "1e5", "- 1", "12 3", "0x10", "1,5",
                           "--1", "9223372036854775808", "0.0000000000000000001"}) {
    EXPECT_FALSE(Decimal::Parse(text).has_value()) << '"' << text << '"';
  }
}

TEST(DecimalTest, ToStringWritesExactlyScaleDigits) {
  struct Case {
    Decimal value;
    const char* text;
  };
  const Case cases[] = {
      {{-123450, 2}, "-1234.50"}, {{5, 3}, "0.005"},   {{-5, 3}, "-0.005"},
      {{0, 2}, "0.00"},           {{42, 0}, "42"},     {{kMin, 0}, "-9223372036854775808"},
      {{kMin, 18}, "-9.223372036854775808"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.ToString(), c.text);
}

TEST(DecimalTest, ToDoubleIsTheNearestDouble) {
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ((Decimal{1, 1}.ToDouble()), 0.1);
  EXPECT_EQ((Decimal{-123450, 2}.ToDouble()), -1234.5);
  EXPECT_EQ((Decimal{kMax, 18}.ToDouble()), 9.223372036854775807);
}

TEST(DecimalTest, RescaledRoundsHalfAwayFromZero) {
  struct Case {
    Decimal from;
    int scale;
    int64_t units;
  };
  // kMin at scale 1 is -922337203685477580.8, so dropping the 8 rounds away from zero to a final
  // 581. 0.4999 goes to 0 and 0.5000 to 1, which shows that the whole dropped part decides and not
  // a chain of roundings.
  const Case cases[] = {
      {{12345, 3}, 2, 1235},  {{-12345, 3}, 2, -1235}, {{12344, 3}, 2, 1234},
      {{125, 1}, 0, 13},      {{-125, 1}, 0, -13},     {{-124, 1}, 0, -12},
      {{15, 1}, 2, 150},      {{kMax, 18}, 0, 9},      {{kMin, 1}, 0, -922337203685477581},
      {{4999, 4}, 0, 0},      {{5000, 4}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.ToString() + " to " + std::to_string(c.scale));
    ExpectExactly(c.from.Rescaled(c.scale), c.units, c.scale);
  }
}

TEST(DecimalTest, RescaledThatDoesNotFitIsOverflow) {
  EXPECT_EQ(CaughtError([] { (void)Decimal{kMax, 0}.Rescaled(1); }).number(), 6);
  // 1 at scale 19 would need 10^19 units, more than kMax, which is about 9.2 * 10^18. A negative
  // scale is refused with the same number.
  EXPECT_EQ(CaughtError([] { (void)Decimal{1, 0}.Rescaled(19); }).number(), 6);
  EXPECT_EQ(CaughtError([] { (void)Decimal{1, 0}.Rescaled(-1); }).number(), 6);
}

TEST(DecimalTest, FromDoubleRoundsTheShortestTextNotTheBinaryValue) {
  struct Case {
    double value;
    int scale;
    int64_t units;
  };
  const Case cases[] = {
      {0.1, 2, 10},          {2.675, 2, 268},  // 2.675 is 2.67499999... in binary
      {-2.675, 2, -268},     {1e-7, 2, 0},          {0.005, 2, 1},
      {1234567.891, 2, 123456789}, {-0.0, 2, 0},   {9.2e18, 0, 9200000000000000000},
      {1.5, 0, 2},           {-2.5, 0, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ExpectExactly(Decimal::FromDouble(c.value, c.scale), c.units, c.scale);
  }
}

TEST(DecimalTest, FromDoubleOfWhatDoesNotFitIsOverflow) {
  for (double value : {std::nan(""), std::numeric_limits<double>::infinity(), 1e19, -1e300}) {
    EXPECT_EQ(CaughtError([&] { (void)Decimal::FromDouble(value, 0); }).number(), 6) << value;
  }
  // 9.2e18 fits at scale 0, as the table above shows, but one decimal place needs 9.2e19 units.
  EXPECT_EQ(CaughtError([] { (void)Decimal::FromDouble(9.2e18, 1); }).number(), 6);
}

TEST(DecimalTest, EqualityComparesValuesAcrossScales) {
  EXPECT_EQ((Decimal{15, 1}), (Decimal{150, 2}));
  EXPECT_NE((Decimal{15, 1}), (Decimal{151, 2}));
  EXPECT_NE((Decimal{15, 1}), (Decimal{-15, 1}));
  EXPECT_EQ((Decimal{kMax, 0}), (Decimal{kMax, 0}));
}

}  // namespace
}  // namespace q7
