/*
 * Runs SQL through a SqliteSession and checks what reaches the caller: the Variant kind of each
 * column, the binding of parameters, the error numbers and texts, and the reuse of statements
 * between calls. The test framework builds a new fixture for each test, which obtains its own
 * session from MemorySession and then creates table t before the test body starts. The create has
 * no "if not exists", so a session that already held t would fail there. Scalar fetches a single
 * value, and CaughtError turns the exception thrown by a lambda into an Error that can be
 * examined.
 */
#include "platform/database/sqlite_session.h"

#include <gtest/gtest.h>

#include "caught_error.h"
#include "memory_session.h"
#include "platform/database/database_errors.h"
#include "platform/object.h"

namespace q7 {
namespace {

using test::CaughtError;
using test::Scalar;

class SqliteSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { session_->Run("create table t(id integer primary key, v)", {}); }
  std::unique_ptr<SqliteSession> session_ = test::MemorySession();
};

TEST_F(SqliteSessionTest, ColumnsComeBackAsTheirVariantKinds) {
  struct Case {
    const char* expression;
    Variant expected;
  };
  // 2147483648 is one past the largest int32_t, so it comes back as a double, while the smallest
  // int32_t still fits and is written as a subtraction because C++ has no negative literals. Blobs
  // come back as byte strings; their expected values carry explicit lengths, since a zero byte
  // would otherwise end "12.5\0" after four bytes instead of five.
  const Case cases[] = {
      {"1", Variant(int32_t{1})},
      {"-2147483648", Variant(int32_t{-2147483647 - 1})},
      {"2147483648", Variant(2147483648.0)},
      {"1.5", Variant(1.5)},
      {"'中文'", Variant("中文")},
      {"NULL", Variant::Null()},
      {"x'00ff'", Variant(std::string("\0\xff", 2))},
      {"x'31322e3500'", Variant(std::string("12.5\0", 5))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Scalar(*session_, std::string("select ") + c.expression), c.expected) << c.expression;
  }
}

TEST_F(SqliteSessionTest, ParametersBindAsValuesOfTheirKind) {
  struct Case {
    Variant param;
    const char* type;
    Variant asText;
  };
  // A Decimal holds an unscaled number and a scale, so -123450 with 2 reads -1234.50. A Date
  // counts days from 1899-12-30, and a whole number is written without a time. Below zero the
  // fraction still runs forward in the day: -1.25 is one day back, 1899-12-29, plus a quarter day,
  // 06:00.
  const Case cases[] = {
      {Variant("it's"), "text", Variant("it's")},
      {Variant(int32_t{2009}), "integer", Variant("2009")},
      {Variant(int16_t{-3}), "integer", Variant("-3")},
      {Variant(0.25), "real", Variant("0.25")},
      {Variant(true), "integer", Variant("1")},
      {Variant(Decimal{-123450, 2}), "text", Variant("-1234.50")},
      {Variant(Date{39814.0}), "text", Variant("2009-01-01")},
      {Variant(Date{39814.5}), "text", Variant("2009-01-01 12:00:00")},
      {Variant(Date{-1.25}), "text", Variant("1899-12-29 06:00:00")},
      {Variant::Null(), "null", Variant::Null()},
      {Variant(), "null", Variant::Null()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The value is bound twice because each question mark is a placeholder of its own: one shows
    // the storage type, the other the text.
    const std::vector<Variant> params = {c.param, c.param};
    ResultSet result = session_->Run("select typeof(?) as type, cast(? as text) as text", params);
    EXPECT_EQ(result.rows.at(0).at(0), Variant(c.type));
    EXPECT_EQ(result.rows.at(0).at(1), c.asText);
  }
  // An object has no SQL value to bind, so the call must fail instead of storing null.
  const std::vector<Variant> object = {Variant(std::make_shared<Object>())};
  EXPECT_EQ(CaughtError([&] { session_->Run("select ?", object); }).number(), 13);
}

TEST_F(SqliteSessionTest, TextParametersAreComparedAsValuesNeverAsSql) {
  session_->Run("insert into t(v) values ('o''brien'), ('lee')", {});
  // Spliced between quotes, this text would read 'x' or '1'='1' and match both rows; as a bound
  // value it equals neither.
  const std::vector<Variant> injected = {Variant("x' or '1'='1")};
  EXPECT_TRUE(session_->Run("select v from t where v = ?", injected).rows.empty());
  const std::vector<Variant> quoted = {Variant("o'brien")};
  EXPECT_EQ(session_->Run("select v from t where v = ?", quoted).rows.size(), 1u);
}

TEST_F(SqliteSessionTest, ParameterCountMustMatchThePlaceholders) {
  const std::vector<Variant> one = {Variant(int32_t{1})};
  EXPECT_EQ(CaughtError([&] { session_->Run("select ?, ?", one); }).number(), errnum::kDbGeneral);
  EXPECT_EQ(CaughtError([&] { session_->Run("select 1", one); }).number(), errnum::kDbGeneral);
}

TEST_F(SqliteSessionTest, ErrorsCarryTheNumberOfTheirClassAndSqlitesOwnText) {
  // This row makes the later insert with id 1 collide.
  session_->Run("insert into t values (1, 'a')", {});
  struct Case {
    const char* sql;
    int32_t number;
    const char* description;
  };
  // Column id is an integer primary key, so 'x' cannot be stored in it. The sum passes the 64-bit
  // range by one.
  const Case cases[] = {
      {"select * from nosuch", errnum::kDbCommandText, "no such table: nosuch"},
      {"select nocol from t", errnum::kDbCommandText, "no such column: nocol"},
      {"selec 1", errnum::kDbCommandText, "near \"selec\": syntax error"},
      {"insert into t values ('x', 'b')", errnum::kDbConversion, "datatype mismatch"},
      {"select sum(v) from (select 9223372036854775807 as v union all select 1)",
       errnum::kDbOverflow, "integer overflow"},
      {"select zeroblob(2000000000)", errnum::kDbOverflow, "string or blob too big"},
      {"insert into t values (1, 'b')", errnum::kDbIntegrity, "UNIQUE constraint failed: t.id"},
      {"commit", errnum::kDbCommandText, "cannot commit - no transaction is active"},
  };
  for (const Case& c : cases) {
    const Error error = CaughtError([&] { session_->Run(c.sql, {}); });
    EXPECT_EQ(error.number(), c.number) << c.sql;
    EXPECT_EQ(error.description(), c.description) << c.sql;
  }
}

TEST_F(SqliteSessionTest, OneStatementPerCall) {
  const Error error = CaughtError(
      [&] { session_->Run("insert into t(v) values (1); insert into t(v) values (2)", {}); });
  EXPECT_NE(error.description().find("more than one statement"), std::string::npos);
  // A count of zero shows that the first insert did not run either.
  EXPECT_EQ(Scalar(*session_, "select count(*) from t"), Variant(int32_t{0}));
  // The length 23 takes in the zero byte and the text behind it, which a C string would hide; the
  // statement must be refused, not cut short at "select 1".
  EXPECT_EQ(CaughtError([&] { session_->Run(std::string("select 1\0; drop table t", 23), {}); })
                .number(),
            errnum::kDbCommandText);
  EXPECT_EQ(CaughtError([&] { session_->Run(" -- nothing\n", {}); }).number(), errnum::kDbCommandText);
  // Comments and a lone semicolon after the statement do not count as a second one.
  EXPECT_EQ(Scalar(*session_, "select 7; -- done\n /* really */ ;"), Variant(int32_t{7}));
}

TEST_F(SqliteSessionTest, ReusedStatementTakesFreshValuesEachTime) {
  const std::string insert = "insert into t(v) values (?)";
  // The values 0 to 99 add up to 4950, and ids start at 1, so id 3 holds the value 2.
  for (int32_t i = 0; i < 100; ++i) session_->Run(insert, std::vector<Variant>{Variant(i)});
  EXPECT_EQ(Scalar(*session_, "select sum(v) from t"), Variant(int32_t{4950}));
  // After a failure the cached statement is as good as new.
  const std::string lookup = "select v from t where id = ?";
  EXPECT_EQ(CaughtError([&] { session_->Run(lookup, {}); }).number(), errnum::kDbGeneral);
  EXPECT_EQ(Scalar(*session_, lookup, {Variant(int32_t{3})}), Variant(int32_t{2}));
}

TEST_F(SqliteSessionTest, StatementsOutliveEvictionAndSchemaChanges) {
  const std::string first = "select count(*) from t";
  EXPECT_EQ(Scalar(*session_, first), Variant(int32_t{0}));
  // A hundred different texts push the first one out of any smaller cache keyed by text.
  for (int i = 0; i < 100; ++i) Scalar(*session_, "select " + std::to_string(i));
  EXPECT_EQ(Scalar(*session_, first), Variant(int32_t{0}));
  const std::string all = "select * from t";
  EXPECT_EQ(session_->Run(all, {}).columns.size(), 2u);
  session_->Run("alter table t add column w", {});
  // Column names must be read again after the schema change; names kept from the earlier run would
  // lack w.
  EXPECT_EQ(session_->Run(all, {}).columns, (std::vector<std::string>{"id", "v", "w"}));
}

}  // namespace
}  // namespace q7
