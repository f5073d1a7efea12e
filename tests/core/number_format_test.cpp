/*
 * Checks how a number turns into grouped, rounded text and how the separators are found from a
 * locale name. One parameterized body sends decimals, integers, doubles and numeric strings
 * through FormatNumber with default-constructed NumberSymbols, so both tables of expected texts
 * rest on "," for grouping and "." as the decimal point. Separate tests cover other separators,
 * input that is refused with an error number, and RegionalSymbols with its fallback.
 */
#include "platform/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/error.h"

namespace q7 {
namespace {

// The value is a Variant so that one table can mix kinds. Decimal{units, scale} stands for units
// divided by ten to the power of scale: Decimal{12345675, 1} is 1234567.5.
struct FormatCase {
  const char* label;
  Variant value;
  int decimals;
  const char* expected;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.label; }

class FormatNumberTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumberTest, GroupsRoundsAndPads) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatNumber(c.value, c.decimals, NumberSymbols{}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Decimals, FormatNumberTest,
    testing::Values(FormatCase{"grouped_and_padded", Decimal{12345675, 1}, 2, "1,234,567.50"},
                    FormatCase{"zero", Decimal{0, 2}, 2, "0.00"},
                    FormatCase{"ten_to_the_fifteen", Decimal{100000000000000000, 2}, 2,
                               "1,000,000,000,000,000.00"},
                    FormatCase{"negative_half_away_from_zero", Decimal{-5, 1}, 0, "-1"},
                    FormatCase{"half_away_from_zero", Decimal{5, 1}, 0, "1"},
                    FormatCase{"below_half", Decimal{49, 2}, 0, "0"},
                    FormatCase{"carry_into_new_group", Decimal{999995, 3}, 2, "1,000.00"},
                    FormatCase{"negative_rounding_to_zero", Decimal{-4, 3}, 2, "0.00"},
                    FormatCase{"negative_rounding_away", Decimal{-5, 3}, 2, "-0.01"},
                    FormatCase{"negative_grouped", Decimal{-123456789, 2}, 2, "-1,234,567.89"},
                    FormatCase{"more_places_than_held", Decimal{15, 1}, 2, "1.50"},
                    FormatCase{"whole_decimal_in_whole_format", Decimal{123400, 2}, 0, "1,234"},
                    FormatCase{"most_negative_units",
                               Decimal{std::numeric_limits<int64_t>::min(), 0}, 0,
                               "-9,223,372,036,854,775,808"}),
    [](const auto& test) { return std::string(test.param.label); });

// 1e20 lies beyond the int64_t range, so doubles cannot take a detour through 64-bit units.
// Negative zero loses its sign like any negative that rounds to zero. Text counts as a number even
// with blanks around it or with an exponent.
INSTANTIATE_TEST_SUITE_P(
    OtherKinds, FormatNumberTest,
    testing::Values(FormatCase{"integer_zero", Variant(int16_t{0}), 0, "0"},
                    FormatCase{"integer_negative", Variant(int16_t{-1234}), 0, "-1,234"},
                    FormatCase{"three_digits_no_group", 999, 0, "999"},
                    FormatCase{"four_digits_one_group", 1000, 0, "1,000"},
                    FormatCase{"long_two_groups", 1234567, 0, "1,234,567"},
                    FormatCase{"long_with_places", 60, 2, "60.00"},
                    FormatCase{"double_sum_noise_hidden", 0.1 + 0.2, 2, "0.30"},
                    // 2.675 is held as 2.67499999..., but its shortest text is 2.675.
                    FormatCase{"double_by_shortest_text", 2.675, 2, "2.68"},
                    FormatCase{"double_grouped", 1234567.5, 2, "1,234,567.50"},
                    FormatCase{"double_half_away_from_zero", -2.5, 0, "-3"},
                    FormatCase{"double_large", 1e20, 0, "100,000,000,000,000,000,000"},
                    FormatCase{"double_tiny", 1.5e-7, 2, "0.00"},
                    FormatCase{"double_tiny_negative", -1.5e-7, 2, "0.00"},
                    FormatCase{"double_negative_zero", -0.0, 0, "0"},
                    FormatCase{"numeric_text", " 1234.5 ", 2, "1,234.50"},
                    FormatCase{"numeric_text_exponent", "1e3", 0, "1,000"}),
    [](const auto& test) { return std::string(test.param.label); });

// The grouping symbol is a string, not a character: it may be empty, which leaves the digits
// ungrouped, or several bytes long, as with the three-byte UTF-8 separator. That expected text is
// split into pieces because a hex escape would otherwise take in the digits that follow it.
TEST(FormatNumberTest, UsesTheGivenSymbols) {
  const Variant value = Decimal{12345675, 1};
  EXPECT_EQ(FormatNumber(value, 2, NumberSymbols{".", ","}), "1.234.567,50");
  EXPECT_EQ(FormatNumber(value, 2, NumberSymbols{"", "."}), "1234567.50");
  EXPECT_EQ(FormatNumber(value, 0, NumberSymbols{"\xE2\x80\xAF", ","}),
            "1\xE2\x80\xAF"
            "234\xE2\x80\xAF"
            "568");
}

TEST(FormatNumberTest, RejectsWhatIsNoNumber) {
  struct Case {
    const char* label;
    Variant value;
    int decimals;
    int32_t error;
  };
  // Null, empty, boolean and date values are refused outright rather than converted to a number.
  // Infinity and NaN are of a numeric kind but have no digits to show, hence overflow instead of a
  // type mismatch.
  const Case cases[] = {
      {"null", Variant::Null(), 2, errnum::kTypeMismatch},
      {"empty", Variant(), 2, errnum::kTypeMismatch},
      {"boolean", true, 0, errnum::kTypeMismatch},
      {"date", Date{1.0}, 0, errnum::kTypeMismatch},
      {"letters", "abc", 2, errnum::kTypeMismatch},
      {"infinity", std::numeric_limits<double>::infinity(), 2, errnum::kOverflow},
      {"nan", std::nan(""), 2, errnum::kOverflow},
      {"negative_places", 1, -1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      FormatNumber(c.value, c.decimals, NumberSymbols{});
      // Reached only if FormatNumber returned. ADD_FAILURE records the failure without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), c.error);
    }
  }
}

TEST(RegionalSymbolsTest, FallsBackWithoutAUsableLocale) {
  // To the C library an empty locale name means the locale of the environment. Here it has to give
  // the fixed fallback, so the result does not vary with the machine.
  for (const char* name : {"", "no_SUCH.locale"}) {
    SCOPED_TRACE(name);
    const NumberSymbols symbols = RegionalSymbols(name);
    EXPECT_EQ(symbols.grouping, ",");
    EXPECT_EQ(symbols.decimal_point, ".");
  }
}

TEST(RegionalSymbolsTest, ReadsTheLocaleData) {
  // The C locale has no thousands separator: a value other than the fallback
  // shows that the locale itself was read.
  for (const char* name : {"C", "POSIX"}) {
    SCOPED_TRACE(name);
    const NumberSymbols symbols = RegionalSymbols(name);
    EXPECT_EQ(symbols.grouping, "");
    EXPECT_EQ(symbols.decimal_point, ".");
  }
}

}  // namespace
}  // namespace q7
