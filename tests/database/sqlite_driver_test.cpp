/*
 * Opens real database files through Connection and checks what the SQLite driver lets a caller
 * reach, refuse and wait for. The fixture makes an account database and a system database in a
 * temporary folder; the tests build a connection text, open it and run statements, or catch the
 * error of the open. Several tests also open the same file with the plain SQLite API, to hold a
 * lock or to set up a state that the driver then meets. The last tests use no fixture, since they
 * change the files or settings before a connection is made.
 */
#include "platform/database/sqlite_driver.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "caught_error.h"
#include "harness/watchdog.h"
#include "platform/database/database_errors.h"
#include "database_fixture.h"
#include "platform/database/connection.h"
#include "platform/database/connection_string.h"
#include "platform/database/recordset.h"

namespace q7 {
namespace {

using test::CaughtError;
namespace fs = std::filesystem;

class SqliteDriverTest : public ::testing::Test {
 protected:
  test::TwoDatabases dbs_;

  // The settings are handed over when the Connection is built, so a test changes dbs_.settings
  // before it calls this.
  std::unique_ptr<Connection> OpenOn(const std::string& text) {
    auto cn = std::make_unique<Connection>(dbs_.settings);
    cn->SetConnectionString(text);
    cn->Open();
    return cn;
  }
  // If the open succeeds after all, CaughtError records a failure and returns number 0, and the
  // connection closes at the end of the lambda.
  Error OpenError(const std::string& text) {
    return CaughtError([&] { OpenOn(text); });
  }
  std::string Folder() const { return dbs_.folder.path().string(); }
  std::vector<fs::path> FilesInFolder() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dbs_.folder.path())) files.push_back(entry.path());
    // A directory iterator promises no order, so the list is sorted to make two listings
    // comparable.
    std::sort(files.begin(), files.end());
    return files;
  }
};

TEST_F(SqliteDriverTest, AccountConnectionReachesBothDatabases) {
  auto cn = OpenOn("provider=sqlite;DATA SOURCE=" + Folder() + ";initial catalog=" + dbs_.catalog);
  EXPECT_EQ(cn->Execute("select v from acc")->Field("v"), Variant("account"));
  // SQLite has no "database..table" form, so this passes only if the statement is rewritten before
  // SQLite parses it.
  EXPECT_EQ(cn->Execute("select v from ZKSystem..sys")->Field("v"), Variant("system"));
  EXPECT_EQ(cn->Execute("select v from zksystem.SYS")->Field("v"), Variant("system"));
}

TEST_F(SqliteDriverTest, SystemCatalogIsTheSystemDatabaseUnderBothNames) {
  for (const char* catalog : {"ZKSystem", "zksystem"}) {
    SCOPED_TRACE(catalog);
    auto cn = OpenOn(test::ConnectionText(dbs_.folder.path(), catalog));
    cn->BeginTrans();
    cn->Execute("insert into ZKSystem..sys values (?)", -1, std::vector<Variant>{catalog});
    // The count runs before the commit and through the unqualified name. It sees the inserted row,
    // 1 + 1 = 2, only if both names lead to the same open database; a second handle on the file
    // would still see one row.
    EXPECT_EQ(cn->Execute("select count(*) as n from sys")->Field("n"), Variant(int32_t{2}));
    // Puts the table back to its single row, since the next pass opens the same file and counts
    // from one again.
    cn->Execute("delete from sys where v = ?", -1, std::vector<Variant>{catalog});
    cn->CommitTrans();
    EXPECT_EQ(cn->Execute("select v from ZKSystem.sys")->Field("v"), Variant("system"));
    EXPECT_EQ(CaughtError([&] { cn->Execute("select v from acc"); }).description(),
              "no such table: acc");
  }
}

TEST_F(SqliteDriverTest, MissingFilesFailTheOpenAndAreNotCreated) {
  const auto before = FilesInFolder();
  const Error missingAccount =
      OpenError(test::ConnectionText(dbs_.folder.path(), "ZKDATA_999_2009"));
  EXPECT_EQ(missingAccount.number(), errnum::kDbGeneral);
  EXPECT_NE(missingAccount.description().find("ZKDATA_999_2009.db"), std::string::npos);
  // Removed only now, so that the first failure is due to the account file alone.
  fs::remove(dbs_.folder.path() / "ZKSystem.db");
  // The attach of the system database fails so, for an account and for the
  // system catalog itself.
  for (const std::string& text : {dbs_.Text(), test::ConnectionText(dbs_.folder.path(), "ZKSystem")}) {
    const Error missingSystem = OpenError(text);
    EXPECT_EQ(missingSystem.number(), errnum::kDbGeneral);
    EXPECT_NE(missingSystem.description().find("unable to open"), std::string::npos)
        << missingSystem.description();
  }
  // One less than before is the file removed above; a driver that created a missing database on
  // opening would leave more files.
  EXPECT_EQ(FilesInFolder().size(), before.size() - 1);
  EXPECT_FALSE(fs::exists(dbs_.folder.path() / "ZKSystem.db"));
}

TEST_F(SqliteDriverTest, FileThatIsNoDatabaseFailsTheOpen) {
  std::ofstream(dbs_.folder.path() / "Garbage.db") << "this is not a database file, not at all....";
  EXPECT_EQ(OpenError(test::ConnectionText(dbs_.folder.path(), "Garbage")).number(),
            errnum::kDbGeneral);
}

TEST_F(SqliteDriverTest, CatalogMustBeAPlainFileName) {
  // A database beside the folder, which a catalog must never reach.
  const std::string outside = dbs_.folder.path().filename().string() + "-outside";
  const fs::path outsideFile = dbs_.folder.path().parent_path() / (outside + ".db");
  // The file really exists, so "../" plus its name would open if the catalog were merely joined to
  // the folder. The expected 3001 thus comes from the check of the name and not from a missing
  // file.
  test::CreateDatabase(outsideFile);
  // The last catalog carries its length, 10, to keep the NUL. Cut off at the NUL it would read as
  // the valid name ZKSystem.
  for (const std::string& catalog : {std::string(""), std::string("."), std::string(".."),
                                    "../" + outside, std::string("a/b"), std::string("a\\b"),
                                    std::string("c:x"), std::string("ZKSystem\0x", 10)}) {
    SCOPED_TRACE(catalog);
    EXPECT_EQ(OpenError(test::ConnectionText(dbs_.folder.path(), catalog)).number(), 3001);
  }
  // It lies beside the temporary folder and not in it, so the test removes it itself.
  fs::remove(outsideFile);
}

TEST_F(SqliteDriverTest, CatalogAndFolderAreRequired) {
  EXPECT_EQ(OpenError("Provider=SQLite;Data Source=" + Folder()).number(), 3001);
  EXPECT_EQ(OpenError("Provider=SQLite;Initial Catalog=" + dbs_.catalog).number(), 3001);
  EXPECT_EQ(OpenError("Provider=SQLite;Data Source=;Initial Catalog=" + dbs_.catalog).number(), 3001);
}

TEST_F(SqliteDriverTest, FolderNamesWithUriCharactersOpen) {
  // In an SQLite URI the '?' would start the parameters, '#' would end the name, "%20" would
  // become a space and "mode=rwc" would allow creating files. The folder opens only if these are
  // taken literally.
  const fs::path odd = dbs_.folder.path() / "a b?c#d%20e&mode=rwc";
  fs::create_directory(odd);
  test::CreateDatabase(odd / "Acc.db", "CREATE TABLE t(v); INSERT INTO t VALUES (1);");
  // An account connection attaches the system database from the same folder, so the open would
  // fail without this file.
  test::CreateDatabase(odd / "ZKSystem.db");
  auto cn = OpenOn(test::ConnectionText(odd, "Acc"));
  EXPECT_EQ(cn->Execute("select v from t")->Field("v"), Variant(int32_t{1}));
}

TEST_F(SqliteDriverTest, LockedDatabaseWaitsOnlyAsLongAsTheSettingsSay) {
  // With no wait allowed, the lock below fails the statement at once instead of holding up the
  // test.
  dbs_.settings.database.busy_timeout_ms = 0;
  auto cn = OpenOn(dbs_.Text());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dbs_.folder.path() / (dbs_.catalog + ".db")).c_str(), &other), SQLITE_OK);
  // The lock is taken after cn has opened, so it is the statement that meets it and not the open.
  // In a rollback-journal database an exclusive lock keeps out readers too.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const Error error = CaughtError([&] { cn->Execute("select v from acc"); });
  // The lock is released before the checks, so a failed one cannot leave the file locked.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(error.number(), errnum::kDbBusy);
  EXPECT_EQ(error.description(), "database is locked");
}

TEST_F(SqliteDriverTest, ReadingReleasesItsLockAtOnce) {
  auto cn = OpenOn(dbs_.Text());
  cn->Execute("select v from acc");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dbs_.folder.path() / (dbs_.catalog + ".db")).c_str(), &other), SQLITE_OK);
  // This handle has no busy timeout, so a read lock still held by cn would make the exclusive
  // BEGIN fail at once.
  EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
}

TEST_F(SqliteDriverTest, StatementsCannotAttachFurtherDatabases) {
  auto cn = OpenOn(dbs_.Text());
  const std::string attach = "ATTACH DATABASE '" + Folder() + "/Other.db' AS other";
  // The number itself is left open: 0 is what CaughtError returns when nothing was thrown.
  EXPECT_NE(CaughtError([&] { cn->Execute(attach); }).number(), 0);
  EXPECT_FALSE(fs::exists(dbs_.folder.path() / "Other.db"));
}

// fts3_tokenizer would answer a library's address, call through a pointer
// that a statement names, or repeat a row's value in its error; a full-text
// table still works.
TEST_F(SqliteDriverTest, Fts3TokenizerIsNotAvailable) {
  auto cn = OpenOn(dbs_.Text());
  for (const char* sql : {"select fts3_tokenizer('simple')", "select fts3_tokenizer('q7', x'0102030405060708')",
                          "select fts3_tokenizer(v) from acc"}) {
    const Error e = CaughtError([&] { cn->Execute(sql); });
    EXPECT_EQ(e.description(), "fts3_tokenizer is not available on this connection") << sql;
  }
  // The table names its tokenizer in its own declaration and does not call the SQL function, so
  // refusing the function must not break it. It lives in temp, which leaves the account file
  // unchanged.
  cn->Execute("create virtual table temp.words using fts3(t, tokenize=simple)");
  cn->Execute("insert into temp.words values ('end of life')");
  EXPECT_EQ(cn->Execute("select count(*) as n from temp.words where t match 'life'")->Field("n"),
            Variant(int32_t{1}));
}

TEST(DriverForProviderTest, KnowsSqliteAndTheOdbcProvidersInAnyCaseAndNothingElse) {
  for (const char* provider : {"sqlite", "SQLITE", "SQLOLEDB", "sqlncli11", "MSOLEDBSQL", "MSDASQL"}) {
    EXPECT_NE(DriverForProvider(provider), nullptr) << provider;
  }
  // The whole name must match: "SQLite3" is refused here, although as a DBMS name it would select
  // the SQLite dialect, and "SQLNCLI" is refused without its number.
  for (const char* provider : {"", "SQLite3", "SQLNCLI", "Microsoft.Jet.OLEDB.4.0"}) {
    EXPECT_EQ(CaughtError([&] { DriverForProvider(provider); }).number(), 3706) << provider;
  }
}

}  // namespace
}  // namespace q7

namespace q7 {
namespace {

// synchronous=NORMAL keeps a WAL database consistent and makes its commits
// cheap; a rollback-journal database keeps the safe default (FULL, 2).
TEST(SqliteDriverWalTest, WalDatabasesSyncNormallyOthersFully) {
  test::TwoDatabases dbs;
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((dbs.folder.path() / "ZKSystem.db").c_str(), &raw), SQLITE_OK);
  // The journal mode is stored in the file, so connections opened later find it in WAL. Only the
  // system database is switched, which gives an account connection one database of each sort.
  sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  for (const std::string& catalog : {dbs.catalog, std::string("ZKSystem")}) {
    SCOPED_TRACE(catalog);
    Connection cn(dbs.settings);
    cn.SetConnectionString(test::ConnectionText(dbs.folder.path(), catalog));
    cn.Open();
    // 1 is NORMAL. The setting belongs to each attached database, so the same connection answers 1
    // here and 2 for main.
    EXPECT_EQ(cn.Execute("PRAGMA ZKSystem.synchronous")->Field("synchronous"), Variant(int32_t{1}));
    if (catalog != "ZKSystem") {
      EXPECT_EQ(cn.Execute("PRAGMA main.synchronous")->Field("synchronous"), Variant(int32_t{2}));
    }
  }
}

}  // namespace
}  // namespace q7

namespace q7 {
namespace {

TEST(SqliteDriverBoundsTest, StatementsEndAtTheirBoundsAndTheConnectionGoesOn) {
  test::TwoDatabases dbs;
  dbs.settings.database.command_timeout_s = 1;
  dbs.settings.database.max_memory_mb = 2;  // values up to 1 MiB
  Connection cn(dbs.settings);
  cn.SetConnectionString(dbs.Text());
  cn.Open();
  const Error timeout = test::CaughtError([&] {
    // The endless statement must end by its 1 s bound; 30 s means it never fires.
    test::Watchdog watchdog(std::chrono::seconds(30), "the endless statement");
    // The recursion has no end, and count(*) yields no row before it ends, so a time check made
    // only between rows would never stop it. The bound has to act while SQLite is still working on
    // the first row.
    cn.Execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c");
  });
  // A time-out shares its number with a locked database; only the description tells them apart.
  EXPECT_EQ(timeout.number(), errnum::kDbBusy);
  EXPECT_EQ(timeout.description(),
            "interrupted: the statement ran longer than the command timeout of 1 s ([database] "
            "command_timeout_s)");
  // The same connection must still answer after the interruption.
  EXPECT_EQ(cn.Execute("select v from acc")->Field("v"), Variant("account"));

  // 1 MiB is 1048576 bytes, so this value is one byte too long, while the last check asks for
  // exactly the limit and passes.
  const Error tooLong = test::CaughtError([&] { cn.Execute("select length(randomblob(1048577))"); });
  EXPECT_EQ(tooLong.number(), errnum::kDbOverflow);
  EXPECT_EQ(tooLong.description(), "string or blob too big");
  EXPECT_EQ(cn.Execute("select length(randomblob(1048576)) as n")->Field("n"), Variant(int32_t{1048576}));
}

}  // namespace
}  // namespace q7
