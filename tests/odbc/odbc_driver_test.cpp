// The ODBC driver through unixODBC and the SQLite ODBC driver, on files made
// as the SQLite driver's tests make them.
#include "platform/database/odbc_driver.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>

#include "database/caught_error.h"
#include "database/database_fixture.h"
#include "harness/watchdog.h"
#include "odbc/odbc_test_config.h"
#include "platform/conversions.h"
#include "platform/database/connection.h"
#include "platform/database/database_errors.h"
#include "platform/database/recordset.h"

namespace q7 {
namespace {

using test::CaughtError;

// Drives Connection sessions through unixODBC and the SQLite ODBC driver and checks values,
// statement text, error numbers, transactions and refused connection strings. The fixture makes
// the databases, registers the account file as a data source and opens cn_ on it; each test then
// sends SQL through Rows or One. Tests that need other settings or sources open a further
// connection with Open. The members are declared so that cn_ is destroyed before the databases it
// has open.
class OdbcDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so no test sees cn_
    // while it is still null.
    if (!test::OdbcTestConfig::DriversInstalled()) GTEST_SKIP() << "the ODBC drivers are not installed";
    source_ = config_.AddSqliteSource("Q7Account", AccountFile());
    cn_ = Open("Provider=MSDASQL;DSN=" + source_ + ";Initial Catalog=" + dbs_.catalog);
  }

  std::string AccountFile() const { return (dbs_.folder.path() / (dbs_.catalog + ".db")).string(); }

  std::unique_ptr<Connection> Open(const std::string& text) {
    auto cn = std::make_unique<Connection>(dbs_.settings);
    cn->SetConnectionString(text);
    cn->Open();
    return cn;
  }

  ResultSet Rows(const std::string& sql, std::span<const Variant> params = {}) {
    return cn_->Session().Run(sql, params);
  }
  // The reference points into last_, so the next call of One makes it stale; a test that needs two
  // results at once must copy the first. Checks are EXPECT because ASSERT cannot be used in a
  // function that returns a value, so an empty result still has to yield something: the static
  // kMissing, which outlives the call.
  const Variant& One(const std::string& sql, std::span<const Variant> params = {}) {
    last_ = Rows(sql, params);
    EXPECT_EQ(last_.rows.size(), 1u) << sql;
    EXPECT_EQ(last_.columns.size(), 1u) << sql;
    static const Variant kMissing;
    return last_.rows.empty() || last_.rows[0].empty() ? kMissing : last_.rows[0][0];
  }

  test::TwoDatabases dbs_;
  // Fresh drops the sources of earlier tests and raises the suffix that goes on each name: after
  // the third call in a process, Q7Account becomes Q7Account_3. Its first call also sets the ODBC
  // environment variables, which has to happen before SetUp opens a connection.
  test::OdbcTestConfig& config_ = test::OdbcTestConfig::Fresh();
  std::string source_;
  std::unique_ptr<Connection> cn_;
  ResultSet last_;
};

TEST_F(OdbcDriverTest, ReportsSqliteAndReachesTheSystemDatabaseByThreePartNames) {
  EXPECT_EQ(cn_->Dialect(), SqlDialect::kSqlite);
  EXPECT_EQ(One("SELECT v FROM acc"), Variant("account"));
  EXPECT_EQ(One("SELECT v FROM ZKSystem..sys"), Variant("system"));
  EXPECT_EQ(One("select isnull(NULL, 'x')"), Variant("x"));
}

// The attached system database in WAL mode syncs as on the SQLite driver
// (at checkpoints only, every 10,000 pages), not at every commit of a post;
// in rollback mode it keeps SQLite's default.
TEST_F(OdbcDriverTest, SystemDatabaseInWalModeSyncsAsOnTheSqliteDriver) {
  const std::string text = "Provider=MSDASQL;DSN=" + source_ + ";Initial Catalog=" + dbs_.catalog;
  // SQLite answers 2 for FULL and 1 for NORMAL. The database starts in rollback mode here, so it
  // shows the default.
  EXPECT_EQ(ToText(One("PRAGMA ZKSystem.synchronous")), "2");
  EXPECT_EQ(ToText(One("PRAGMA ZKSystem.journal_mode=WAL")), "wal");
  // WAL mode is kept in the database file, so the new connection finds it already set while
  // opening. The new connection is open before the assignment closes the old one.
  cn_ = Open(text);
  EXPECT_EQ(ToText(One("PRAGMA ZKSystem.synchronous")), "1");
  EXPECT_EQ(ToText(One("PRAGMA wal_autocheckpoint")), "10000");
}

TEST_F(OdbcDriverTest, ValuesComeBackAsTheSqliteDriverGivesThem) {
  Rows("CREATE TABLE t(s TEXT, n INTEGER, r REAL, m TEXT)");
  const std::string longText(100000, 'x');
  // The long value is 100,000 ASCII bytes and one three-byte character, so a value cut at a
  // buffer's end or inside its last character would not compare equal.
  const std::array<Variant, 4> row{Variant("车床 王伟"), Variant(int32_t{42}), Variant(1.5),
                                   Variant(longText + "末")};
  Rows("INSERT INTO t VALUES (?, ?, ?, ?)", row);
  // A default Variant is bound beside three explicit nulls; all four must be stored as NULL and
  // read back as Variant::Null().
  const std::array<Variant, 4> nulls{Variant::Null(), Variant::Null(), Variant::Null(), Variant()};
  Rows("INSERT INTO t VALUES (?, ?, ?, ?)", nulls);
  // n IS NULL is 0 for the row with 42 and 1 for the row of nulls, which fixes the order the
  // checks below rely on.
  const ResultSet result = Rows("SELECT s, n, r, m FROM t ORDER BY n IS NULL");
  ASSERT_EQ(result.rows.size(), 2u);
  EXPECT_EQ(result.columns, (std::vector<std::string>{"s", "n", "r", "m"}));
  EXPECT_EQ(result.rows[0], (std::vector<Variant>(row.begin(), row.end())));
  EXPECT_EQ(result.rows[1], std::vector<Variant>(4, Variant::Null()));
}

TEST_F(OdbcDriverTest, DecimalsAreExact) {
  struct Case {
    const char* stored;
    Decimal expected;
  };
  // Units are the value times 100 at scale 2: 1234567.5 is padded to 123456750, and 0.005 lies
  // halfway between 0.00 and 0.01 and rounds away from zero to 1 unit.
  const Case cases[] = {{"15000000.00", {1500000000, 2}},
                        {"-0.50", {-50, 2}},
                        {"1234567.5", {123456750, 2}},
                        {"0.005", {1, 2}}};
  for (const Case& c : cases) {
    const std::array<Variant, 1> param{Variant(c.stored)};
    const Variant& value = One("SELECT Convert(decimal(18,2), ?) AS v", param);
    // AsDecimal is read only once the kind is known, so a value of another kind ends the test
    // here.
    ASSERT_EQ(value.kind(), VariantKind::Decimal) << c.stored;
    EXPECT_EQ(value.AsDecimal().units, c.expected.units) << c.stored;
    EXPECT_EQ(value.AsDecimal().scale, 2) << c.stored;
  }
  EXPECT_TRUE(One("SELECT Convert(decimal(18,2), NULL)").IsNull());
  // Without a Convert around it, a bound decimal comes back as text, with its scale kept: -50
  // units at scale 2 read "-0.50", not "-0.5".
  const std::array<Variant, 1> decimal{Variant(Decimal{-50, 2})};
  EXPECT_EQ(One("SELECT ?", decimal), Variant("-0.50"));
}

// The SQLite ODBC driver has no wide calls: statement text reaches it as
// UTF-8, each character as written, never cut to the low byte of its UTF-16
// unit (U+0128, U+0129, U+012D and U+013B as "(", ")", "-" and ";").
TEST_F(OdbcDriverTest, StatementTextArrivesAsWritten) {
  for (const char* text : {"\xC4\xA8x\xC4\xA9", "a\xC4\xBB b", "--\xC4\xAD\xC4\xAD", "\xE8\xBD\xA6\xE5\xBA\x8A \xE7\x8E\x8B",
                           "\xF0\x9F\x98\x80"}) {
    EXPECT_EQ(One(std::string("SELECT '") + text + "' AS v"), Variant(text)) << text;
  }
  // Narrowed to ";", it would end the first statement and run a second. The
  // driver's message quotes it as written too.
  const Error e = CaughtError([&] { Rows("SELECT 1 AS v \xC4\xBB SELECT 2"); });
  EXPECT_EQ(e.number(), errnum::kDbCommandText);
  EXPECT_NE(e.description().find("near \"\xC4\xBB\""), std::string::npos) << e.description();
}

TEST_F(OdbcDriverTest, AccountFunctionComesFromTheExtension) {
  // Months count from 1 at the start date's month, so January to December of one year gives 12. A
  // null date gives null, not an error.
  EXPECT_EQ(One("SELECT dbo.Fa_GetAccountDate('2026-01-01', '2026-12-05', 'm')"),
            Variant(int32_t{12}));
  EXPECT_TRUE(One("SELECT dbo.Fa_GetAccountDate('2026-01-01', NULL, 'm')").IsNull());
}

TEST_F(OdbcDriverTest, FailuresCarryTheNumberOfTheirClass) {
  struct Case {
    const char* sql;
    int32_t number;
    const char* named;
  };
  // The number separates a faulty statement from a value that does not convert and one that does
  // not fit: decimal(4,2) holds at most 99.99, so 123.45 overflows. "SELECT ?" fails because Rows
  // is called without parameters.
  const Case cases[] = {
      {"SELECT v FROM nosuch", errnum::kDbCommandText, "no such table: nosuch"},
      {"SELECT nocol FROM acc", errnum::kDbCommandText, "no such column: nocol"},
      {"SELECT FROM", errnum::kDbCommandText, "syntax error"},
      {"SELECT ?", errnum::kDbCommandText, "parameters"},
      {"SELECT Convert(decimal(18,2), 'abc')", errnum::kDbConversion, "cannot convert text"},
      {"SELECT Convert(decimal(4,2), 123.45)", errnum::kDbOverflow, "overflow"},
  };
  for (const Case& c : cases) {
    const Error e = CaughtError([&] { Rows(c.sql); });
    EXPECT_EQ(e.number(), c.number) << c.sql;
    EXPECT_NE(e.description().find(c.named), std::string::npos) << e.description();
  }
}

TEST_F(OdbcDriverTest, LockedDatabaseAnswersTheBusyNumber) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(AccountFile().c_str(), &other), SQLITE_OK);
  // In rollback mode an exclusive transaction shuts out readers too; in WAL mode the SELECT would
  // succeed. The source waits 200 ms before it reports the lock.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const Error e = CaughtError([&] { Rows("SELECT v FROM acc"); });
  // The lock is released before any check, so the last query can show that cn_ works again after
  // the failure.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(e.number(), errnum::kDbBusy);
  EXPECT_NE(e.description().find("locked"), std::string::npos) << e.description();
  EXPECT_EQ(One("SELECT v FROM acc"), Variant("account"));
}

// The SQLite ODBC driver ignores the query timeout: a watchdog cancels the
// statement at [database] command_timeout_s, and the session serves the
// next one.
TEST_F(OdbcDriverTest, AStatementPastTheCommandTimeoutIsCancelled) {
  // Changed before Open, since cn_ was opened by SetUp under the earlier setting; the test runs on
  // a connection of its own.
  dbs_.settings.database.command_timeout_s = 1;
  const std::unique_ptr<Connection> cn =
      Open("Provider=MSDASQL;DSN=" + source_ + ";Initial Catalog=" + dbs_.catalog);
  const test::Watchdog guard(std::chrono::seconds(120), "the cancelled statement");
  // The recursion has no end condition, so the count never finishes by itself and Run returns only
  // if the statement is cancelled.
  const Error e = CaughtError([&] {
    cn->Session().Run("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                      "SELECT count(*) FROM c", {});
  });
  EXPECT_EQ(e.number(), errnum::kDbBusy) << e.description();
  // The number is the same as for a locked database; the setting's name in the message tells the
  // two apart.
  EXPECT_NE(e.description().find("command_timeout_s"), std::string::npos) << e.description();
  const ResultSet after = cn->Session().Run("SELECT v FROM acc", {});
  ASSERT_EQ(after.rows.size(), 1u);
  EXPECT_EQ(after.rows[0][0], Variant("account"));
}

TEST_F(OdbcDriverTest, TransactionsCommitAndRollBack) {
  const std::array<Variant, 1> one{Variant("one")}, two{Variant("two")};
  cn_->BeginTrans();
  Rows("INSERT INTO acc VALUES (?)", one);
  cn_->RollbackTrans();
  cn_->BeginTrans();
  Rows("INSERT INTO acc VALUES (?)", two);
  cn_->CommitTrans();
  // "one" was rolled back and "two" committed, beside the row the database starts with. A commit
  // with no transaction open is an error, not a no-op.
  EXPECT_EQ(One("SELECT group_concat(v, ',') FROM acc"), Variant("account,two"));
  EXPECT_EQ(CaughtError([&] { cn_->CommitTrans(); }).number(), errnum::kDbGeneral);
}

TEST_F(OdbcDriverTest, ClosingWithAnOpenTransactionRollsItBack) {
  const std::array<Variant, 1> lost{Variant("lost")};
  cn_->BeginTrans();
  Rows("INSERT INTO acc VALUES (?)", lost);
  cn_->Close();
  // The string has no Initial Catalog: the data source alone decides which file is opened.
  cn_ = Open("Provider=MSDASQL;DSN=" + source_);
  EXPECT_EQ(One("SELECT count(*) FROM acc"), Variant(int32_t{1}));
}

TEST_F(OdbcDriverTest, OpenRefusesWhatTheSourceCannotServe) {
  struct Case {
    std::string text;
    int32_t number;
    std::string named;
  };
  // No file elsewhere.db is made, and the source is written with NoCreat=1, so opening it must
  // fail instead of leaving a new empty database.
  const std::string noSystem =
      config_.AddSqliteSource("Q7NoSystem", (dbs_.folder.path() / "elsewhere.db").string());
  test::CreateDatabase(dbs_.folder.path() / "sub.db");
  std::filesystem::create_directory(dbs_.folder.path() / "alone");
  // This account file exists but has no ZKSystem.db beside it, so the open has to fail on the
  // system database and name its path.
  test::CreateDatabase(dbs_.folder.path() / "alone" / "ZKDATA_1_2.db");
  const std::string alone =
      config_.AddSqliteSource("Q7Alone", (dbs_.folder.path() / "alone" / "ZKDATA_1_2.db").string());
  // Faults in the connection string itself (a catalog other than the source's, an unknown DSN, a
  // key that is not accepted) give kBadConnectionString; a file that cannot be opened gives
  // kDbGeneral. Q7Unknown cannot match by chance, as each added source has a numbered suffix.
  const Case cases[] = {
      {"Provider=MSDASQL;DSN=" + source_ + ";Initial Catalog=ZKDATA_999_2009",
       errnum::kBadConnectionString, "Initial Catalog ZKDATA_999_2009"},
      {"Provider=MSDASQL;DSN=" + alone, errnum::kDbGeneral, "alone/ZKSystem.db"},
      {"Provider=MSDASQL;DSN=" + noSystem, errnum::kDbGeneral, "data source " + noSystem},
      {"Provider=MSDASQL;DSN=Q7Unknown", errnum::kBadConnectionString,
       "DSN Q7Unknown is not a data source of odbc.ini"},
      {"Provider=MSDASQL;DSN=" + source_ + ";LoadExt=/tmp/evil.so", errnum::kBadConnectionString,
       "loadext"},
  };
  for (const Case& c : cases) {
    const Error e = CaughtError([&] { Open(c.text); });
    EXPECT_EQ(e.number(), c.number) << c.text << ": " << e.description();
    EXPECT_NE(e.description().find(c.named), std::string::npos) << e.description();
  }
}

}  // namespace
}  // namespace q7
