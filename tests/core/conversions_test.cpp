/*
 * Checks the conversions of a Variant to 16-bit and 32-bit whole numbers, double, date and text,
 * the mapping between date serials and calendar dates, and 16-bit subtraction. Most tests are
 * tables whose rows hold a label, an input, the expected value and the expected error number. The
 * test body runs the conversion through ErrorNumberOf, which turns a thrown Error into its number,
 * and compares the value only where no error is expected. Labels become test names, so within one
 * table they must be unique and made of letters, digits and underscores.
 */
#include "platform/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "platform/error.h"
#include "platform/object.h"

namespace q7 {
namespace {

// Stands for a call that returned normally, which works only as long as no Error carries the
// number 0.
constexpr int32_t kNoError = 0;

// The number of the Error that `call` throws, or kNoError.
int32_t ErrorNumberOf(const std::function<void()>& call) {
  // Only Error is turned into a number. An exception of another type passes through and GoogleTest
  // reports it as a failure of the test.
  try {
    call();
  } catch (const Error& e) {
    return e.number();
  }
  return kNoError;
}

// An input with no numeric, date or text form: the conversions tested with it must answer with a
// type mismatch.
Variant AnObject() { return Variant(std::make_shared<Object>()); }

// Shared by the 16-bit and the 32-bit table, so the expected value is wider than both. The C++
// type of the input chooses the kind of Variant under test: 3.5 is a double, "3.5" a text.
struct WholeNumberCase {
  const char* label;
  Variant input;
  int64_t expected;  // when error is kNoError
  int32_t error;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const WholeNumberCase& c, std::ostream* os) { *os << c.label; }

class ToIntegerTest : public testing::TestWithParam<WholeNumberCase> {};

TEST_P(ToIntegerTest, RoundsTiesToEvenAndRaisesTheConversionErrors) {
  const WholeNumberCase& c = GetParam();
  int16_t result = 0;
  EXPECT_EQ(ErrorNumberOf([&] { result = ToInteger(c.input); }), c.error);
  // When the call throws, the assignment never happens and the result keeps its initial 0, so the
  // value says nothing in a row that expects an error.
  if (c.error == kNoError) {
    EXPECT_EQ(result, c.expected);
  }
}

// Decimal holds the digits and the number of decimal places: {25, 1} is 2.5 and {251, 2} is 2.51.
// The range is checked after rounding: -32768.5 rounds to -32768 and fits, while 32767.5 rounds to
// the even 32768 and overflows. Text that is a number but too large, even past the range of
// double, is an overflow; text that is no number is a type mismatch. An empty Variant is 0, but an
// empty text is a mismatch and Null has its own error.
INSTANTIATE_TEST_SUITE_P(
    Values, ToIntegerTest,
    testing::Values(WholeNumberCase{"tie_down_to_even", 2.5, 2, kNoError},
                    WholeNumberCase{"tie_up_to_even", 3.5, 4, kNoError},
                    WholeNumberCase{"negative_tie", -2.5, -2, kNoError},
                    WholeNumberCase{"negative_tie_away", -3.5, -4, kNoError},
                    WholeNumberCase{"half_to_zero", 0.5, 0, kNoError},
                    WholeNumberCase{"below_half", 2.4999, 2, kNoError},
                    WholeNumberCase{"above_half", 2.5001, 3, kNoError},
                    WholeNumberCase{"text_with_blanks", "  7 ", 7, kNoError},
                    WholeNumberCase{"text_with_fraction", "3.5", 4, kNoError},
                    WholeNumberCase{"text_with_sign_and_exponent", "+1e3", 1000, kNoError},
                    WholeNumberCase{"text_negative_half", "-0.5", 0, kNoError},
                    WholeNumberCase{"text_without_whole_digits", " .5e1", 5, kNoError},
                    WholeNumberCase{"text_without_fraction_digits", "7.", 7, kNoError},
                    WholeNumberCase{"true_is_minus_one", true, -1, kNoError},
                    WholeNumberCase{"false_is_zero", false, 0, kNoError},
                    WholeNumberCase{"empty_is_zero", Variant(), 0, kNoError},
                    WholeNumberCase{"date_serial", Date{2.5}, 2, kNoError},
                    WholeNumberCase{"decimal_tie_down", Decimal{25, 1}, 2, kNoError},
                    WholeNumberCase{"decimal_tie_up", Decimal{35, 1}, 4, kNoError},
                    WholeNumberCase{"decimal_negative_tie", Decimal{-25, 1}, -2, kNoError},
                    WholeNumberCase{"decimal_above_half", Decimal{251, 2}, 3, kNoError},
                    WholeNumberCase{"decimal_negative_above_half", Decimal{-251, 2}, -3, kNoError},
                    WholeNumberCase{"largest", 32767, 32767, kNoError},
                    WholeNumberCase{"smallest_after_rounding", -32768.5, -32768, kNoError},
                    WholeNumberCase{"rounds_past_largest", 32767.5, 0, errnum::kOverflow},
                    WholeNumberCase{"too_small", -32769, 0, errnum::kOverflow},
                    WholeNumberCase{"long_too_large", 40000, 0, errnum::kOverflow},
                    WholeNumberCase{"double_too_large", 40000.0, 0, errnum::kOverflow},
                    WholeNumberCase{"text_too_large", "40000", 0, errnum::kOverflow},
                    WholeNumberCase{"text_beyond_double", "1e400", 0, errnum::kOverflow},
                    WholeNumberCase{"decimal_too_large", Decimal{3276750, 2}, 0, errnum::kOverflow},
                    WholeNumberCase{"nan", std::nan(""), 0, errnum::kOverflow},
                    WholeNumberCase{"letters", "abc", 0, errnum::kTypeMismatch},
                    WholeNumberCase{"empty_text", "", 0, errnum::kTypeMismatch},
                    WholeNumberCase{"blank_text", "   ", 0, errnum::kTypeMismatch},
                    WholeNumberCase{"point_alone", ".", 0, errnum::kTypeMismatch},
                    WholeNumberCase{"exponent_without_digits", "1e", 0, errnum::kTypeMismatch},
                    WholeNumberCase{"trailing_letters", "7x", 0, errnum::kTypeMismatch},
                    WholeNumberCase{"grouped_digits", "1,000", 0, errnum::kTypeMismatch},
                    WholeNumberCase{"object", AnObject(), 0, errnum::kTypeMismatch},
                    WholeNumberCase{"null", Variant::Null(), 0, errnum::kInvalidUseOfNull}),
    [](const auto& test) { return std::string(test.param.label); });

class ToLongTest : public testing::TestWithParam<WholeNumberCase> {};

// The initial 0 and the guard on the value work as in the 16-bit test; only the conversion and its
// range differ.
TEST_P(ToLongTest, UsesTheThirtyTwoBitRange) {
  const WholeNumberCase& c = GetParam();
  int32_t result = 0;
  EXPECT_EQ(ErrorNumberOf([&] { result = ToLong(c.input); }), c.error);
  if (c.error == kNoError) {
    EXPECT_EQ(result, c.expected);
  }
}

// 40000, an overflow in the 16-bit table, passes here. Ties still go to the even neighbour:
// 40000.5 gives 40000, and 2147483647.5 gives 2147483648, one past the largest value.
INSTANTIATE_TEST_SUITE_P(
    Values, ToLongTest,
    testing::Values(WholeNumberCase{"beyond_sixteen_bits", 40000, 40000, kNoError},
                    WholeNumberCase{"tie_to_even", 40000.5, 40000, kNoError},
                    WholeNumberCase{"smallest_text", "-2147483648",
                                    std::numeric_limits<int32_t>::min(), kNoError},
                    WholeNumberCase{"rounds_past_largest", 2147483647.5, 0, errnum::kOverflow},
                    WholeNumberCase{"decimal_too_large", Decimal{2147483648, 0}, 0,
                                    errnum::kOverflow},
                    WholeNumberCase{"letters", "abc", 0, errnum::kTypeMismatch},
                    WholeNumberCase{"null", Variant::Null(), 0, errnum::kInvalidUseOfNull}),
    [](const auto& test) { return std::string(test.param.label); });

// The cast to int16_t is needed to get the 16-bit kind, since a bare -3 is an int. Decimal{-1250,
// 2} is -12.50. In the error checks the returned value is dropped, as only the thrown number
// counts.
TEST(ToDoubleTest, ReadsEveryNumericKindAndRejectsTheRest) {
  EXPECT_DOUBLE_EQ(ToDouble(Variant(int16_t{-3})), -3.0);
  EXPECT_DOUBLE_EQ(ToDouble(Decimal{-1250, 2}), -12.5);
  EXPECT_DOUBLE_EQ(ToDouble(" 12.5 "), 12.5);
  EXPECT_DOUBLE_EQ(ToDouble(Date{1.25}), 1.25);
  EXPECT_DOUBLE_EQ(ToDouble("1e-400"), 0.0);  // underflow is zero, not an error
  EXPECT_EQ(ErrorNumberOf([] { ToDouble("twelve"); }), errnum::kTypeMismatch);
  EXPECT_EQ(ErrorNumberOf([] { ToDouble(AnObject()); }), errnum::kTypeMismatch);
  EXPECT_EQ(ErrorNumberOf([] { ToDouble(Variant::Null()); }), errnum::kInvalidUseOfNull);
}

// A serial counts days from 1899-12-30, and its fraction is the time of day.
struct DateCase {
  const char* label;
  Variant input;
  double serial;  // when error is kNoError
  int32_t error;
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay in the
// same namespace as DateCase.
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.label; }

class ToDateTest : public testing::TestWithParam<DateCase> {};

// EXPECT_DOUBLE_EQ allows a few units in the last place, which a time of day needs because most
// seconds have no exact binary fraction of a day.
TEST_P(ToDateTest, ReadsIsoTextAndSerials) {
  const DateCase& c = GetParam();
  Date result;
  EXPECT_EQ(ErrorNumberOf([&] { result = ToDate(c.input); }), c.error);
  if (c.error == kNoError) {
    EXPECT_DOUBLE_EQ(result.serial, c.serial);
  }
}

// 06:00:36 is 21636 of the day's 86400 seconds. Before the zero date the fraction still runs
// forward from midnight, so 06:00 on 1899-12-29 is -1.25 and not -0.75. Text may be an ISO date or
// a number read as a serial; month and day need two digits, and a time needs at least hours and
// minutes. A day missing from the calendar, such as 2009-02-29, is a type mismatch, while a serial
// past 2958465, the last day of 9999, is an overflow.
INSTANTIATE_TEST_SUITE_P(
    Values, ToDateTest,
    testing::Values(DateCase{"iso_date", "2009-03-31", 39903.0, kNoError},
                    DateCase{"iso_date_with_blank_time", "2009-03-31 12:00:00", 39903.5, kNoError},
                    DateCase{"iso_date_with_t_time", "2009-03-31T12:00", 39903.5, kNoError},
                    DateCase{"iso_date_with_seconds", "2009-03-31 06:00:36",
                             39903.0 + 21636.0 / 86400.0, kNoError},
                    DateCase{"blanks_around", " 2009-03-31 ", 39903.0, kNoError},
                    DateCase{"zero_date_midnight", "1899-12-30", 0.0, kNoError},
                    DateCase{"zero_date_noon", "1899-12-30 12:00", 0.5, kNoError},
                    DateCase{"day_before_zero_date", "1899-12-29 06:00", -1.25, kNoError},
                    DateCase{"leap_day", "2000-02-29", 36585.0, kNoError},
                    DateCase{"numeric_text_zero", "0", 0.0, kNoError},
                    DateCase{"numeric_text_fraction", "0.5", 0.5, kNoError},
                    DateCase{"double_serial", 2.25, 2.25, kNoError},
                    DateCase{"integer_serial", 1, 1.0, kNoError},
                    DateCase{"date_passes", Date{7.75}, 7.75, kNoError},
                    DateCase{"empty_is_zero_date", Variant(), 0.0, kNoError},
                    DateCase{"letters", "abc", 0, errnum::kTypeMismatch},
                    DateCase{"no_such_day", "2009-02-29", 0, errnum::kTypeMismatch},
                    DateCase{"no_such_month", "2009-13-01", 0, errnum::kTypeMismatch},
                    DateCase{"hour_24", "2009-03-31 24:00", 0, errnum::kTypeMismatch},
                    DateCase{"short_month", "2009-3-31", 0, errnum::kTypeMismatch},
                    DateCase{"time_without_minutes", "2009-03-31 12", 0, errnum::kTypeMismatch},
                    DateCase{"object", AnObject(), 0, errnum::kTypeMismatch},
                    DateCase{"serial_past_year_9999", 2958466.0, 0, errnum::kOverflow},
                    DateCase{"null", Variant::Null(), 0, errnum::kInvalidUseOfNull}),
    [](const auto& test) { return std::string(test.param.label); });

// Each row is checked in both directions, so it must hold the serial that FromCivil gives back. A
// serial such as -0.5, or one that rounds to another second, needs a test of its own.
struct CivilCase {
  const char* label;
  double serial;
  CivilDateTime civil;
};

void PrintTo(const CivilCase& c, std::ostream* os) { *os << c.label; }

// Used under EXPECT_TRUE, so a failure says that two moments differ but not in which of the six
// fields.
bool SameCivil(const CivilDateTime& a, const CivilDateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

class CivilTest : public testing::TestWithParam<CivilCase> {};

// The tolerance of 1e-9 days is under a tenth of a millisecond, so a serial that is off by one
// second still fails.
TEST_P(CivilTest, SerialAndCalendarDateCorrespond) {
  const CivilCase& c = GetParam();
  EXPECT_TRUE(SameCivil(ToCivil(Date{c.serial}), c.civil));
  EXPECT_NEAR(FromCivil(c.civil).serial, c.serial, 1e-9);
}

// Serials 60 and 61 are 28 February and 1 March 1900, since 1900 was no leap year. The first and
// last rows are the ends of the supported calendar, the years 100 and 9999.
INSTANTIATE_TEST_SUITE_P(
    Values, CivilTest,
    testing::Values(CivilCase{"zero_date", 0.0, {1899, 12, 30, 0, 0, 0}},
                    CivilCase{"zero_date_noon", 0.5, {1899, 12, 30, 12, 0, 0}},
                    CivilCase{"negative_serial_time_from_midnight", -1.25, {1899, 12, 29, 6, 0, 0}},
                    CivilCase{"before_1900_march", 60.0, {1900, 2, 28, 0, 0, 0}},
                    CivilCase{"no_1900_leap_day", 61.0, {1900, 3, 1, 0, 0, 0}},
                    CivilCase{"leap_day", 36585.0, {2000, 2, 29, 0, 0, 0}},
                    CivilCase{"evening", 39903.75, {2009, 3, 31, 18, 0, 0}},
                    CivilCase{"first_day", -657434.0, {100, 1, 1, 0, 0, 0}},
                    CivilCase{"last_day", 2958465.0, {9999, 12, 31, 0, 0, 0}}),
    [](const auto& test) { return std::string(test.param.label); });

// The whole part of -0.5 is day 0 and the fraction counts forward from its midnight, which gives
// noon, the same as 0.5. The way back can yield only one of the two serials, so this is no row of
// the table.
TEST(CivilTest, NegativeHalfDayIsTheSameMomentAsPositive) {
  EXPECT_TRUE(SameCivil(ToCivil(Date{-0.5}), {1899, 12, 30, 12, 0, 0}));
}

// 0.9999999 days end about 0.009 seconds before midnight, so rounding gives a full 86400 seconds,
// which must become the next day and not hour 24. For -1.9999999 the day is 1899-12-29 and the
// carry still goes forward, to 1899-12-30. The last case rounds 1.4 seconds down to 1.
TEST(CivilTest, TimeRoundsToTheSecondAndCarriesIntoTheNextDay) {
  EXPECT_TRUE(SameCivil(ToCivil(Date{0.9999999}), {1899, 12, 31, 0, 0, 0}));
  EXPECT_TRUE(SameCivil(ToCivil(Date{-1.9999999}), {1899, 12, 30, 0, 0, 0}));
  EXPECT_TRUE(SameCivil(ToCivil(Date{1.0 + 1.4 / 86400}), {1899, 12, 31, 0, 0, 1}));
}

// NaN is tested apart from the large serial because each ordering comparison with it is false, so
// a check that only asks whether a value is below or above a limit would let it through. The year
// 10000 covers the same limit from the calendar side.
TEST(CivilTest, SerialsOutsideTheCalendarOverflow) {
  EXPECT_EQ(ErrorNumberOf([] { ToCivil(Date{1e10}); }), errnum::kOverflow);
  EXPECT_EQ(ErrorNumberOf([] { ToCivil(Date{std::nan("")}); }), errnum::kOverflow);
  EXPECT_EQ(ErrorNumberOf([] { FromCivil({10000, 1, 1, 0, 0, 0}); }), errnum::kOverflow);
}

// The expected text is compared as a std::string, so by its characters and with blanks counting.
struct TextCase {
  const char* label;
  Variant input;
  const char* expected;  // when error is kNoError
  int32_t error;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.label; }

class ToTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ToTextTest, WritesEachKind) {
  const TextCase& c = GetParam();
  std::string result;
  EXPECT_EQ(ErrorNumberOf([&] { result = ToText(c.input); }), c.error);
  if (c.error == kNoError) {
    EXPECT_EQ(result, c.expected);
  }
}

// A double gets the fewest digits that read back as the same value, so 0.1 stays short while 0.1 +
// 0.2 needs seventeen digits. 0.0001 is still written plainly, but 1.5e-5 and 1e15 take an
// exponent with a sign and at least two digits. A date shows its time only when that is not
// midnight, and pads the year to four digits. A decimal keeps its places, so {1250, 2} is 12.50.
// Empty gives an empty text, whereas Null is an error.
INSTANTIATE_TEST_SUITE_P(
    Values, ToTextTest,
    testing::Values(TextCase{"empty", Variant(), "", kNoError},
                    TextCase{"negative_integer", Variant(int16_t{-5}), "-5", kNoError},
                    TextCase{"long", 123456, "123456", kNoError},
                    TextCase{"double_fraction", 12.5, "12.5", kNoError},
                    TextCase{"double_shortest", 0.1, "0.1", kNoError},
                    TextCase{"double_sum_noise_kept", 0.1 + 0.2, "0.30000000000000004", kNoError},
                    TextCase{"double_whole", 40000.0, "40000", kNoError},
                    TextCase{"double_large_plain", 123456789012.25, "123456789012.25", kNoError},
                    TextCase{"double_small_plain", 0.0001, "0.0001", kNoError},
                    TextCase{"double_huge", 1e15, "1E+15", kNoError},
                    TextCase{"double_tiny", 1.5e-5, "1.5E-05", kNoError},
                    TextCase{"negative_zero", -0.0, "0", kNoError},
                    TextCase{"true", true, "True", kNoError},
                    TextCase{"false", false, "False", kNoError},
                    TextCase{"date_only", Date{39903.0}, "2009-03-31", kNoError},
                    TextCase{"date_with_time", Date{39903.5}, "2009-03-31 12:00:00", kNoError},
                    TextCase{"zero_date", Date{0.0}, "1899-12-30", kNoError},
                    TextCase{"early_year", Date{-657434.0}, "0100-01-01", kNoError},
                    TextCase{"decimal", Decimal{1250, 2}, "12.50", kNoError},
                    TextCase{"string", "as is ", "as is ", kNoError},
                    TextCase{"object", AnObject(), "", errnum::kTypeMismatch},
                    TextCase{"null", Variant::Null(), "", errnum::kInvalidUseOfNull}),
    [](const auto& test) { return std::string(test.param.label); });

// The failing rows miss the range by one: -32768 - 1 is -32769, and 0 - -32768 is 32768. In
// contrast -1 - -32768 is 32767 and must pass, although 32768, the negated second operand, does
// not fit in 16 bits by itself.
TEST(SubtractIntegerTest, OverflowsOutsideSixteenBits) {
  struct Case {
    int16_t a, b;
    int32_t expected;  // or the error number below
    int32_t error;
  };
  const Case cases[] = {
      {12, 1, 11, kNoError},
      {1, 1, 0, kNoError},
      {-1, -32768, 32767, kNoError},
      {-32767, 1, -32768, kNoError},
      {-32768, 1, 0, errnum::kOverflow},
      {32767, -1, 0, errnum::kOverflow},
      {0, -32768, 0, errnum::kOverflow},
  };
  for (const Case& c : cases) {
    // These rows have no label, so the trace names the operands of a failing one.
    SCOPED_TRACE(testing::Message() << c.a << " - " << c.b);
    int16_t result = 0;
    EXPECT_EQ(ErrorNumberOf([&] { result = SubtractInteger(c.a, c.b); }), c.error);
    if (c.error == kNoError) {
      EXPECT_EQ(result, c.expected);
    }
  }
}

}  // namespace
}  // namespace q7
