#include "platform/database/sqlite_driver.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/database/account_functions.h"
#include "platform/database/ado_errors.h"
#include "platform/database/ascii_case.h"
#include "platform/database/fts3_tokenizer_off.h"
#include "platform/database/sqlite_errors.h"
#include "platform/database/sqlite_wal_settings.h"
#include "platform/database/sqlite_session.h"
#include "platform/error.h"

namespace q7 {
namespace {

constexpr std::string_view kSystemCatalog = "ZKSystem";

std::string RequiredProperty(const ConnectionProperties& properties, const std::string& keyword,
                             std::string_view shownAs) {
  auto found = properties.find(keyword);
  if (found == properties.end() || found->second.empty()) {
    throw BadArgumentsError("no " + std::string(shownAs) + " is given");
  }
  if (found->second.find('\0') != std::string::npos) {
    throw BadArgumentsError(std::string(shownAs) + " holds a NUL character");
  }
  return found->second;
}

// The catalog becomes a file name inside DIR and must not reach beyond it.
void RequirePlainFileName(const std::string& catalog) {
  if (catalog == "." || catalog == ".." || catalog.find_first_of(std::string("/\\:\0", 4)) != std::string::npos) {
    throw BadArgumentsError("Initial Catalog must be a plain file name");
  }
}

// A "file:" URI for `path`, so that mode=rw can forbid creating the file.
std::string ReadWriteUri(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = path.starts_with('/') ? "file://" : "file:";
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[u >> 4];
      uri += kHex[u & 0xF];
    }
  }
  return uri + "?mode=rw";
}

// Owns a handle until it is handed to the session.
class PendingHandle {
 public:
  ~PendingHandle() { sqlite3_close_v2(db_); }
  sqlite3** Out() { return &db_; }
  sqlite3* Get() const { return db_; }
  sqlite3* Release() { return std::exchange(db_, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

void OpenMain(PendingHandle& handle, const std::string& uri, const std::string& shownPath) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(uri.c_str(), handle.Out(), flags, nullptr) == SQLITE_OK) return;
  if (!handle.Get()) throw SqliteError(nullptr);
  sqlite3_extended_result_codes(handle.Get(), 1);
  throw SqliteError(sqlite3_extended_errcode(handle.Get()),
                    std::string(sqlite3_errmsg(handle.Get())) + " (" + shownPath + ")");
}

// Runs a statement that returns nothing the caller needs, with `text` bound
// to its one placeholder when given.
void RunOnce(sqlite3* db, const char* sql, const std::string* text = nullptr) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) throw SqliteError(db);
  if (text) sqlite3_bind_text(statement, 1, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
  int rc = SQLITE_ROW;
  while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (rc != SQLITE_DONE) throw SqliteError(db);
}

// Runs `step`; an error that it raises names the file it concerns ("system
// database DIR/ZKSystem.db: file is not a database"), as SQLite's text does
// not and the connection holds two files.
template <class Step>
void ConcerningFile(const char* what, const std::string& path, Step step) {
  try {
    step();
  } catch (const Error& e) {
    throw Error(e.number(), std::string(what) + " " + path + ": " + e.description());
  }
}

// The one text that `sql` selects.
std::string TextOnce(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) throw SqliteError(db);
  const int rc = sqlite3_step(statement);
  std::string text;
  if (rc == SQLITE_ROW) {
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    text = value ? value : "";
  }
  sqlite3_finalize(statement);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw SqliteError(db);
  return text;
}

// See sqlite_wal_settings.h.
void SetUpWal(sqlite3* db, const std::string& mainPath, const std::string& systemPath) {
  for (const char* schema : {"main", "ZKSystem"}) {
    const bool system = schema == std::string_view("ZKSystem");
    ConcerningFile(system ? "system database" : "database", system ? systemPath : mainPath, [&] {
      if (EqualsIgnoringAsciiCase(TextOnce(db, std::string("PRAGMA ") + schema + ".journal_mode"), "wal")) {
        RunOnce(db, (std::string("PRAGMA ") + schema + ".synchronous=" + kWalSynchronous).c_str());
      }
    });
  }
  sqlite3_wal_autocheckpoint(db, kWalCheckpointPages);
}

// The longest string or BLOB a statement may make: half the memory bound, so
// that a value at the limit can still be copied once within it. SQLite checks
// a length before it allocates, so a statement that asks for more fails at
// once with "string or blob too big" (the overflow class).
void LimitLength(sqlite3* db, const Settings& settings) {
  const int64_t half = int64_t{settings.database.max_memory_mb} * 1024 * 1024 / 2;
  const int64_t engineMost = sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, static_cast<int>(std::min(half, engineMost)));
}

void Configure(sqlite3* db, const Settings& settings) {
  sqlite3_extended_result_codes(db, 1);
  LimitLength(db, settings);
  sqlite3_busy_timeout(db, settings.database.busy_timeout_ms);
  // Statements cannot corrupt the file through writable_schema and the like.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  TurnFts3TokenizerOff(db);
}

}  // namespace

// A local file opens without waiting for a server: nothing for `stop` to end.
std::unique_ptr<DriverSession> SqliteDriver::Open(const ConnectionProperties& properties,
                                                  const Settings& settings,
                                                  const StopRequest& /*stop*/) {
  const std::string dir = RequiredProperty(properties, "data source", "Data Source");
  const std::string catalog = RequiredProperty(properties, "initial catalog", "Initial Catalog");
  RequirePlainFileName(catalog);
  const bool isSystem = EqualsIgnoringAsciiCase(catalog, kSystemCatalog);
  const std::string mainPath = dir + "/" + catalog + ".db";
  const std::string systemPath = dir + "/" + std::string(kSystemCatalog) + ".db";

  PendingHandle handle;
  OpenMain(handle, isSystem ? std::string(":memory:") : ReadWriteUri(mainPath), mainPath);
  sqlite3* db = handle.Get();
  Configure(db, settings);
  // SQLite reads a file only when first asked: ask now, so that a file that is
  // no database fails the open rather than the first statement.
  if (!isSystem) {
    ConcerningFile("database", mainPath, [&] { RunOnce(db, "SELECT count(*) FROM main.sqlite_master"); });
  }
  const std::string systemUri = ReadWriteUri(systemPath);
  ConcerningFile("system database", systemPath,
                 [&] { RunOnce(db, "ATTACH DATABASE ?1 AS ZKSystem", &systemUri); });
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 1);
  SetUpWal(db, mainPath, systemPath);
  RegisterAccountFunctions(db);
  return std::make_unique<SqliteSession>(handle.Release(), settings.database.command_timeout_s);
}

}  // namespace q7
