// The project's SQLite extension in SQLite clients other than the alert: a
// connection of the test's own (as any program that loads extensions) and the
// sqlite3 command-line shell.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "harness/spawn.h"
#include "odbc/odbc_test_config.h"

namespace q7::test {
namespace {

// Gathers the values of the result rows into one text with nothing between them, so it suits
// queries of a single value. A NULL becomes the text "NULL", which keeps it apart from an empty
// string.
std::string Query(sqlite3* db, const char* sql) {
  std::string out;
  char* error = nullptr;
  sqlite3_exec(
      db, sql,
      [](void* text, int count, char** values, char**) {
        for (int i = 0; i < count; ++i) *static_cast<std::string*>(text) += values[i] ? values[i] : "NULL";
        // Anything but zero here would make sqlite3_exec stop with SQLITE_ABORT.
        return 0;
      },
      &out, &error);
  // An error replaces what was gathered before it, so a test compares either the values or the
  // message. SQLite allocated the message, so sqlite3_free releases it, and that call takes a null
  // pointer too.
  if (error) out = std::string("error: ") + error;
  sqlite3_free(error);
  return out;
}

TEST(SqliteExtensionTest, LoadsIntoAnySqliteConnection) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
  char* error = nullptr;
  ASSERT_EQ(sqlite3_load_extension(db, ExtensionPath().c_str(), nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  EXPECT_EQ(Query(db, "SELECT Fa_GetAccountDate('2026-01-01', '2025-12-31', 'm')"), "0");
  EXPECT_EQ(Query(db, "SELECT Fa_GetAccountDate('2026-01-01', '2027-01-15 08:00', 'm')"), "13");
  EXPECT_EQ(Query(db, "SELECT Fa_GetAccountDate('2026-01-01', NULL, 'm')"), "NULL");
  EXPECT_EQ(Query(db, "SELECT Fa_GetAccountDate('2026-01-01', '2026-02-01', 'd')"),
            "error: Fa_GetAccountDate: the unit is not 'm'");
  EXPECT_EQ(Query(db, "SELECT CAST(q7_decimal('-0.505', 18, 2) AS TEXT)"), "-0.51");
  // As on the alert's own connections: no address out, no pointer in.
  for (const char* sql : {"SELECT fts3_tokenizer('simple')", "SELECT fts3_tokenizer('q7', x'0102030405060708')"}) {
    EXPECT_EQ(Query(db, sql), "error: fts3_tokenizer is not available on this connection") << sql;
  }
  sqlite3_close(db);
}

// A dot-command's argument as the sqlite3 shell reads it: one argument with
// blanks in it only inside double quotes, where \ and " are escaped.
std::string DotCommandQuoted(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

TEST(SqliteExtensionTest, TheShellLoadsIt) {
#ifdef Q7_SANITIZED
  GTEST_SKIP() << "a sanitized extension needs the sanitizer runtime in the loading program";
#endif
  if (std::system("command -v sqlite3 >/dev/null") != 0) GTEST_SKIP() << "no sqlite3 shell";
  char folder[] = "/tmp/q7sqlite-shell-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string out = std::string(folder) + "/out";
  const int status = SpawnAndWait({"sqlite3", ":memory:", ".load " + DotCommandQuoted(ExtensionPath()),
                                   "SELECT Fa_GetAccountDate('2026-01-01', '2026-12-05', 'm');"},
                                  {"", "/dev/null", out, out});
  std::ifstream in(out);
  const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(folder);
  EXPECT_EQ(status, 0) << printed;
  EXPECT_EQ(printed, "12\n");
}

}  // namespace
}  // namespace q7::test
