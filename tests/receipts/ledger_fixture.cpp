/*
 * Gives each test its own SQLite ledger in a fresh temporary folder and a Connection open on it.
 * Set-up loads the schema through raw sqlite3 handles and completes the table before the
 * Connection opens. The SQL helpers open and close a handle per call, so they need folder_ but not
 * cn_.
 */
#include "receipts/ledger_fixture.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace q7::test {

const char* const kAddReceiptColumns =
    "ALTER TABLE FA_NoticeLedger ADD COLUMN cReceipt TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE FA_NoticeLedger ADD COLUMN dReceipt TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE FA_NoticeLedger ADD COLUMN cReceiptReason TEXT NOT NULL DEFAULT '';";

namespace {

// A file that cannot be opened yields empty text, not an error; a missing schema then shows up as
// a failing ALTER TABLE.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void LedgerFixture::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "q7receipts-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so pattern holds the real path afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
  SystemSql(ReadFile(std::string(Q7_SOURCE_DIR) + "/schema/system.sql"));
  // The count comes back as text, "0" or "1"; adding a column that already exists would fail.
  if (SystemText("SELECT count(*) FROM pragma_table_info('FA_NoticeLedger') WHERE name = 'cReceipt'") ==
      "0") {
    SystemSql(kAddReceiptColumns);
  }
  cn_ = std::make_unique<Connection>(settings_);
  cn_->SetConnectionString("Provider=SQLite;Data Source=" + folder_ + ";Initial Catalog=ZKSystem");
  cn_->Open();
}

void LedgerFixture::TearDown() {
  // The connection goes first, so its database is not deleted while still open.
  cn_.reset();
  std::filesystem::remove_all(folder_);
}

void LedgerFixture::SystemSql(const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ + "/ZKSystem.db").c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The message is copied before its buffer is freed, and the handle closed before the assertion,
  // which returns at once on failure.
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message << "\n" << sql;
}

std::string LedgerFixture::SystemText(const std::string& sql) {
  sqlite3* db = nullptr;
  std::string text;
  if (sqlite3_open((folder_ + "/ZKSystem.db").c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    // A NULL value has no text pointer, so it too leaves the result empty.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
      text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return text;
}

void LedgerFixture::AddRow(const std::string& user, const std::string& channel, const std::string& card,
                           const std::string& outcome, int attempts) {
  // Account, year and period are fixed, so a key meant to match must say 001, 2026 and 12.
  SystemSql("INSERT INTO FA_NoticeLedger (cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, sCardNum, "
            "cOutcome, iAttempts, dFirstAttempt, dLastAttempt) VALUES ('001', 2026, 12, '" + user +
            "', '" + channel + "', '" + card + "', '" + outcome + "', " + std::to_string(attempts) +
            ", '2026-12-01T07:00:00Z', '2026-12-02T07:00:00Z')");
}

}  // namespace q7::test
