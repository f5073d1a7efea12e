/*
 * Creates the SQLite database files and runs scripts on them. Each new file is first claimed
 * empty, then opened, filled inside one transaction and committed; if anything fails after the
 * claim, the file is removed. The system database has to exist before an account database can be
 * made, because the account and year are recorded there as the last step. Failures leave as
 * exceptions: SqliteError for SQLite's own, Error for arguments and file access.
 */
#include "cli/database_files.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "cli/embedded_schema.h"
#include "cli/sqlite_handle.h"
#include "platform/database/sqlite_errors.h"
#include "platform/error.h"
#include "suite/password_hash.h"

namespace q7 {
namespace {

// The flags leave out SQLITE_OPEN_CREATE, so a missing file is an error here and not a new empty
// database.
SqliteHandle OpenExisting(const std::string& path) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  // SQLite can hand back a handle even when opening fails, so it is owned before rc is looked at.
  // The error text is still read from it; a null handle has none to give.
  SqliteHandle db(raw);
  if (rc != SQLITE_OK) {
    if (!raw) throw SqliteError(nullptr);
    throw SqliteError(sqlite3_extended_errcode(raw), path + ": " + sqlite3_errmsg(raw));
  }
  sqlite3_extended_result_codes(raw, 1);
  return db;
}

void Exec(sqlite3* db, const std::string& path, const std::string& sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    // The message can be null, and it belongs to SQLite's allocator: it is copied first, then
    // freed, then thrown.
    std::string why = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw SqliteError(sqlite3_extended_errcode(db), path + ": " + why);
  }
}

// Runs a single statement with text values bound to its ? marks in order. It must return no rows,
// since SQLITE_ROW counts as a failure here.
void ExecBound(sqlite3* db, const std::string& path, const char* sql,
               std::initializer_list<std::string> values) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    throw SqliteError(sqlite3_extended_errcode(db), path + ": " + sqlite3_errmsg(db));
  }
  int i = 1;
  for (const std::string& v : values) {
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy of the text.
    sqlite3_bind_text(stmt, i++, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  int rc = sqlite3_step(stmt);
  // Finalized before rc is tested, so that the throw cannot leak the statement.
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    throw SqliteError(sqlite3_extended_errcode(db), path + ": " + sqlite3_errmsg(db));
  }
}

// Claims `path` as a new, empty file; an existing file is an error.
void ClaimNewFile(const std::string& path) {
  // O_EXCL makes the test for an existing file and its creation one step, so two runs cannot both
  // claim the path.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
  if (fd < 0) {
    if (errno == EEXIST) throw Error(errnum::kFileExists, "File already exists: " + path);
    throw Error(errnum::kFileAccess, "Cannot create " + path + ": " + std::strerror(errno));
  }
  ::close(fd);
}

enum class JournalMode { kRollback, kWal };

// Creates `path` and fills it with `fill`; on any failure the file goes again.
template <class Fill>
void CreateDatabaseFile(const std::string& path, JournalMode mode, Fill fill) {
  // Stays outside the try: when the file already exists, the handler below must not run, or it
  // would delete a database that was there before.
  ClaimNewFile(path);
  try {
    SqliteHandle db = OpenExisting(path);
    // Kept in the file: every later connection finds it in WAL mode.
    if (mode == JournalMode::kWal) Exec(db.get(), path, "PRAGMA journal_mode=WAL");
    // Comes after the journal mode, because SQLite cannot switch to WAL inside a transaction.
    // `fill` must not begin a transaction of its own.
    Exec(db.get(), path, "BEGIN");
    fill(db.get());
    Exec(db.get(), path, "COMMIT");
  } catch (...) {
    // The handle went out of scope during unwinding, so it is gone before the file is removed.
    std::filesystem::remove(path);
    throw;
  }
}

// Called from within `fill`, so an unknown schema name also takes the new file away again.
std::string Schema(const char* name) {
  std::string_view sql = EmbeddedSql(name);
  if (sql.empty()) throw Error(errnum::kFileAccess, std::string("The program has no schema ") + name);
  return std::string(sql);
}

}  // namespace

bool IsAccountName(const std::string& account) {
  if (account.empty()) return false;
  for (char c : account) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

bool IsYearName(const std::string& year) {
  if (year.size() != 4) return false;
  for (char c : year) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string SystemDatabasePath(const std::string& dir) { return dir + "/ZKSystem.db"; }

std::string AccountDatabasePath(const std::string& dir, const std::string& account,
                                const std::string& year) {
  // For account 001 and year 2026 the name is ZKDATA_001_2026.db.
  return dir + "/ZKDATA_" + account + "_" + year + ".db";
}

void CreateSystemDatabase(const std::string& dir, const Settings& settings) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw Error(errnum::kFileAccess, "Cannot create " + dir + ": " + ec.message());
  const std::string path = SystemDatabasePath(dir);
  // WAL: readers of the system database never block a run's posts, and a
  // run's posts never block its readers.
  CreateDatabaseFile(path, JournalMode::kWal, [&](sqlite3* db) {
    Exec(db, path, Schema("system"));
    // Shares the schema's transaction, so a system database is never left without its login user.
    ExecBound(db, path, "INSERT INTO UA_Login (cUser_Id, cPasswordHash) VALUES (?, ?)",
              {settings.login.user, HashPassword(settings.login.password)});
  });
}

void CreateAccountDatabase(const std::string& dir, const std::string& account,
                           const std::string& year) {
  if (!IsAccountName(account) || !IsYearName(year)) {
    throw Error(errnum::kInvalidArgument,
                "Account must be letters, digits, _ or - and year four digits: '" + account +
                    "', '" + year + "'");
  }
  // Opened first, so that a missing system database throws before the account file is created.
  SqliteHandle system = OpenExisting(SystemDatabasePath(dir));
  const std::string path = AccountDatabasePath(dir, account, year);
  CreateDatabaseFile(path, JournalMode::kRollback,
                     [&](sqlite3* db) { Exec(db, path, Schema("account")); });
  // Runs only once the account file is committed. A row that conflicts with an existing one is
  // left as it is; for year 2026 the value is 2026-01-01.
  ExecBound(system.get(), SystemDatabasePath(dir),
            "INSERT OR IGNORE INTO UA_AccountInfo (cAcc_Id, iYear, iItem, cValue) "
            "VALUES (?, ?, 401, ?)",
            {account, year, year + "-01-01"});
}

void RunSqlOnFile(const std::string& path, const std::string& sql) {
  SqliteHandle db = OpenExisting(path);
  Exec(db.get(), path, sql);
}

}  // namespace q7
