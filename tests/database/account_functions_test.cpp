/*
 * Checks the account period function and the decimal conversion by selecting them from an
 * in-memory SQLite database, so the SQL text, the argument binding and the result decoding are
 * exercised together. The fixture opens a session for each test, and its helpers build a one-value
 * SELECT that Scalar runs. Failures come back through CaughtError and are checked three ways: the
 * error number, a phrase that must be in the description, and the offending value, which must not
 * be.
 */
#include "platform/database/account_functions.h"
#include "platform/database/database_errors.h"

#include <gtest/gtest.h>

#include "caught_error.h"
#include "memory_session.h"

namespace q7 {
namespace {

using test::CaughtError;
using test::Scalar;

class AccountFunctionsTest : public ::testing::Test {
 protected:
  std::unique_ptr<SqliteSession> session_ = test::MemorySession();

  // The arguments are bound as parameters, so a Variant of another kind, such as Null or an
  // integer, reaches the function as that kind and not as SQL text.
  Variant Period(const Variant& start, const Variant& date, const Variant& unit = "m") {
    return Scalar(*session_, "select dbo.Fa_GetAccountDate(?, ?, ?)", {start, date, unit});
  }
  // The expression is spliced into the statement, so a case decides by its quotes whether SQLite
  // passes text or a number.
  Variant Converted(const std::string& expression) {
    return Scalar(*session_, "select Convert(decimal(18,2)," + expression + ")");
  }
};

TEST_F(AccountFunctionsTest, PeriodCountsMonthsFromTheStartMonth) {
  struct Case {
    const char* start;
    const char* date;
    int32_t period;
  };
  // The period is the difference in calendar months plus one, and the day and time play no part.
  // For 2007-06 from 2009-01 that is -24 + 5 + 1 = -18. The start month itself is 1 even for a day
  // before the start day, and the month before it is 0.
  const Case cases[] = {
      {"2009-01-01", "2009-01-15", 1},           {"2009-01-01", "2008-12-31", 0},
      {"2009-01-01", "2009-02-01", 2},           {"2009-01-01", "2010-01-01", 13},
      {"2009-01-01", "2007-06-01", -18},         {"2009-04-01", "2009-03-31 23:59:59", 0},
      {"2009-04-15", "2009-04-01", 1},           {"2009-01-01", "2009-12-31T10:30", 12},
      {"2009-01-01 00:00:00", "2008-02-29", -10}, {"2009-01-01", "2009-05-06 07:08:09.123", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " / " + c.date);
    EXPECT_EQ(Period(c.start, c.date), Variant(c.period));
  }
}

TEST_F(AccountFunctionsTest, NullDateHasNoPeriod) {
  // A Null date gives Null, whereas a Null start is an error in the cases below.
  EXPECT_TRUE(Period("2009-01-01", Variant::Null()).IsNull());
}

// A statement that a request shaped could pass any column to the functions:
// an error says which argument was wrong and of what kind, never what it held.
TEST_F(AccountFunctionsTest, BadUnitOrDateFailsNamingTheArgumentButNotItsValue) {
  struct Case {
    Variant start, date, unit;
    const char* named;
    const char* value;  // must not appear in the description
  };
  // The unit is case-sensitive, so "M" fails like "d". An empty search text would be found in any
  // description, so the empty start is looked for as ''. The search for "NULL" is case-sensitive
  // too and does not trip over the "(Null)" that names the kind.
  const Case cases[] = {
      {"2009-01-01", "2009-02-01", "d", "the unit is not 'm'", "'d'"},
      {"2009-01-01", "2009-02-01", "M", "the unit is not 'm'", "M"},
      {"2009-01-01", "2009-02-01", Variant::Null(), "the unit is not 'm'", "NULL"},
      {"2009-01-01", "2009-02-01", "lee@example.test", "the unit is not 'm'", "lee@"},
      {"", "2009-02-01", "m", "the account start (text) is not a date", "''"},
      {Variant::Null(), "2009-02-01", "m", "the account start (Null) is not a date", "NULL"},
      {"alice.walker@example.com", "2009-02-01", "m", "the account start (text)", "alice"},
      {"2009-13-01", "2009-02-01", "m", "the account start (text)", "2009-13-01"},
      {"2009-02-29", "2009-02-01", "m", "the account start (text)", "2009-02-29"},
      {"20090101", "2009-02-01", "m", "the account start (text)", "20090101"},
      {"2009-01-01", "yesterday", "m", "the date (text) is not a date", "yesterday"},
      {"2009-01-01", "2009-01-01x", "m", "the date (text)", "2009-01-01x"},
      {"2009-01-01", "2009-01-01 25:00", "m", "the date (text)", "25:00"},
      {"2009-01-01", int32_t{20090101}, "m", "the date (an integer) is not a date", "20090101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const Error error = CaughtError([&] { Period(c.start, c.date, c.unit); });
    // A unit other than 'm' is a fault of the statement; a bad date one of the value.
    const bool unitIsM = c.unit.kind() == VariantKind::String && c.unit.AsString() == "m";
    // The kind is tested before AsString is called, so the Null unit counts as not 'm' without
    // being read as text.
    EXPECT_EQ(error.number(), unitIsM ? errnum::kDbConversion : errnum::kDbCommandText);
    EXPECT_NE(error.description().find(c.named), std::string::npos) << error.description();
    EXPECT_EQ(error.description().find(c.value), std::string::npos) << error.description();
  }
}

void ExpectDecimal(const Variant& value, int64_t units, int scale) {
  // The assertion leaves this helper before AsDecimal is called on a value of another kind. The
  // number meant is units / 10^scale: 123456750 at scale 2 is 1234567.50.
  ASSERT_EQ(value.kind(), VariantKind::Decimal);
  EXPECT_EQ(value.AsDecimal().units, units);
  EXPECT_EQ(value.AsDecimal().scale, scale);
}

TEST_F(AccountFunctionsTest, ConvertGivesAnExactTwoPlaceDecimal) {
  struct Case {
    const char* expression;
    int64_t units;
  };
  // Halves round away from zero: -0.125 gives -13 units. The double nearest 2.675 lies just below
  // it, yet 268 is expected, so rounding must follow the decimal digits. The 18-digit text has
  // more digits than a double holds exactly. In the nested case 1.2345 first becomes 1.235 and
  // then 1.24; a single step to two places would give 1.23.
  const Case cases[] = {
      {"'1234567.5'", 123456750},  {"' 12.345 '", 1235},   {"'-12.345'", -1235},
      {"42", 4200},                {"2.675", 268},         {"0.1", 10},
      {"-0.125", -13},             {"'9999999999999999.99'", 999999999999999999},
      {"Convert(decimal(18,3), 1.2345)", 124},  // an encoded decimal converts again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    ExpectDecimal(Converted(c.expression), c.units, 2);
  }
  EXPECT_TRUE(Converted("NULL").IsNull());
}

TEST_F(AccountFunctionsTest, ConvertHonoursPrecisionAndScale) {
  ExpectDecimal(Scalar(*session_, "select Convert(decimal(5,1), 1234.56)"), 12346, 1);
  // Without a scale the decimal has none, so -9999.4 rounds to -9999 and fits the four digits.
  ExpectDecimal(Scalar(*session_, "select Convert(numeric(4), '-9999.4')"), -9999, 0);
  // The precision counts all digits, those after the point included: 123.4 needs four where
  // decimal(3,1) has three, and decimal(18,2) leaves sixteen before the point, one too few for
  // 10000000000000000.
  for (const char* sql : {"select Convert(decimal(3,1), 123.4)", "select Convert(decimal(18,2), 1e17)",
                          "select Convert(decimal(18,2), '10000000000000000')",
                          "select Convert(decimal(18,2), 9223372036854775807)"}) {
    const Error error = CaughtError([&] { Scalar(*session_, sql); });
    EXPECT_EQ(error.number(), errnum::kDbOverflow) << sql;
    EXPECT_NE(error.description().find("Arithmetic overflow"), std::string::npos) << sql;
  }
}

// As for Fa_GetAccountDate, the value converted (or a precision read from a
// column) never appears in the error.
TEST_F(AccountFunctionsTest, ConvertRefusesWhatIsNoNumberOrNoSupportedTypeWithoutShowingIt) {
  struct Case {
    const char* sql;
    const char* named;
    int32_t number;
    const char* value;  // must not appear in the description
  };
  // Exponent notation is refused in text, though the number 1e17 above is read and only overflows.
  // A precision or scale out of range is a fault of the statement, hence kDbCommandText and not
  // kDbOverflow.
  const Case cases[] = {
      {"select Convert(decimal(18,2), 'lee@example.test')", "cannot convert text that is no number",
       errnum::kDbConversion, "lee@"},
      {"select Convert(decimal(18,2), '1e5')", "cannot convert text", errnum::kDbConversion, "1e5"},
      {"select q7_decimal(x'6c656540', 18, 2)", "cannot convert a blob", errnum::kDbConversion, "lee"},
      {"select Convert(decimal(4,2), 98765.4321)", "Arithmetic overflow error converting a real",
       errnum::kDbOverflow, "98765"},
      {"select Convert(decimal(4,2), '98765.4321')", "Arithmetic overflow error converting text",
       errnum::kDbOverflow, "98765"},
      {"select Convert(decimal(38,2), 1)", "beyond the decimals", errnum::kDbCommandText, "38"},
      {"select q7_decimal(1, 2, 1234567)", "beyond the decimals", errnum::kDbCommandText, "1234567"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const Error error = CaughtError([&] { Scalar(*session_, c.sql); });
    EXPECT_EQ(error.number(), c.number);
    EXPECT_NE(error.description().find(c.named), std::string::npos) << error.description();
    EXPECT_EQ(error.description().find(c.value), std::string::npos) << error.description();
  }
}

TEST_F(AccountFunctionsTest, ConvertedValueStillTakesPartInArithmetic) {
  EXPECT_EQ(Scalar(*session_, "select Convert(decimal(18,2), 1.5) + 1"), Variant(2.5));
}

}  // namespace
}  // namespace q7
