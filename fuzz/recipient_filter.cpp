// The recipient filter's grammar against SQLite's own reading. Whatever the
// filter writer accepts, written anew for SQLite:
// - SQLite prepares it as the condition of `SELECT 1 FROM Ua_User a WHERE F`
//   (a written filter is always a condition SQLite reads), and its
//   authorizer sees that statement select, read Ua_User and call only the
//   functions of the filter's list, nothing else;
// - it is one expression: `... WHERE 0 AND (F)` counts no row, `... WHERE 1
//   OR (F)` keeps every one;
// - written again, it is the same text (the writer's output is in the
//   grammar).
// Writing for SQL Server must not crash either. Statements are bounded in
// steps and size.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "data/filter_functions.h"
#include "data/recipient_filter.h"
#include "fuzz_input.h"
#include "platform/database/ascii_case.h"
#include "platform/error.h"

namespace {

using q7::fuzz::Finding;

constexpr int kUsers = 3;

sqlite3* Database() {
  static sqlite3* db = [] {
    sqlite3* opened = nullptr;
    sqlite3_open(":memory:", &opened);
    sqlite3_exec(opened,
                 "ATTACH ':memory:' AS zksystem;"
                 "CREATE TABLE zksystem.Ua_User (cUser_Id TEXT, cUser_Name TEXT, cUserEmail TEXT,"
                 " cUserHand TEXT, localeid TEXT);"
                 "CREATE TABLE zksystem.UA_Login (cUser_Id TEXT, cPasswordHash TEXT);"
                 "INSERT INTO zksystem.Ua_User VALUES ('u1','Ann','a@x','1','en-US'),"
                 " ('u2','Bob','b@x','2','zh-CN'), ('u3','Cai',NULL,NULL,'en-US');"
                 "INSERT INTO zksystem.UA_Login VALUES ('u1','HASH');",
                 nullptr, nullptr, nullptr);
    sqlite3_limit(opened, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_limit(opened, SQLITE_LIMIT_SQL_LENGTH, 1 << 20);
    return opened;
  }();
  return db;
}

struct Budget {
  int left = 0;
};

int Countdown(void* budget) { return --static_cast<Budget*>(budget)->left < 0; }

// What SQLite's authorizer saw while one statement was prepared.
struct Seen {
  bool outside = false;
  std::string what;
};

bool IsListedFunction(const char* name) {
  for (std::string_view listed : q7::SqliteFilterFunctionNames()) {
    if (name != nullptr && q7::EqualsIgnoringAsciiCase(listed, name)) return true;
  }
  return false;
}

int Record(void* seen, int action, const char* first, const char* second, const char*, const char*) {
  auto& s = *static_cast<Seen*>(seen);
  const bool allowed = action == SQLITE_SELECT ||
                       (action == SQLITE_READ && first && sqlite3_stricmp(first, "Ua_User") == 0) ||
                       (action == SQLITE_FUNCTION && IsListedFunction(second));
  if (!allowed && !s.outside) {
    s.outside = true;
    s.what = "action " + std::to_string(action) + " " + (first ? first : "") + " " + (second ? second : "");
  }
  return SQLITE_OK;
}

// A prepared probe; `stmt` is null when SQLite refuses the text.
struct Probe {
  explicit Probe(const std::string& sql, Seen* seen = nullptr) {
    budget_.left = 2000;
    sqlite3_progress_handler(Database(), 100, Countdown, &budget_);
    if (seen) sqlite3_set_authorizer(Database(), Record, seen);
    if (sqlite3_prepare_v2(Database(), sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) !=
        SQLITE_OK) {
      stmt = nullptr;
    }
    if (seen) sqlite3_set_authorizer(Database(), nullptr, nullptr);
  }
  ~Probe() {
    sqlite3_finalize(stmt);
    sqlite3_progress_handler(Database(), 0, nullptr, nullptr);
  }
  // The rows' first values as integers; nothing when running fails.
  bool Rows(std::vector<long long>& values) {
    for (int rc; (rc = sqlite3_step(stmt)) != SQLITE_DONE;) {
      if (rc != SQLITE_ROW) return false;
      values.push_back(sqlite3_column_int64(stmt, 0));
    }
    return true;
  }
  sqlite3_stmt* stmt = nullptr;

 private:
  Budget budget_;
};

void CheckAuthorized(const std::string& filter, std::string_view input) {
  Seen seen;
  Probe probe("SELECT 1 FROM zksystem.Ua_User a WHERE " + filter, &seen);
  if (!probe.stmt) Finding("SQLite refuses a written filter", input);
  if (seen.outside) Finding(("the written filter reaches outside the row: " + seen.what).c_str(), input);
}

void CheckOneExpression(const std::string& filter, std::string_view input) {
  {
    Probe probe("SELECT count(*) FROM zksystem.Ua_User a WHERE 0 AND (" + filter + ")");
    std::vector<long long> rows;
    if (probe.stmt && probe.Rows(rows) && rows != std::vector<long long>{0}) {
      Finding("0 AND (filter) selected rows", input);
    }
  }
  Probe probe("SELECT 7 FROM zksystem.Ua_User a WHERE 1 OR (" + filter + ")");
  std::vector<long long> rows;
  if (probe.stmt && probe.Rows(rows) && rows != std::vector<long long>(kUsers, 7)) {
    Finding("1 OR (filter) did not keep every row", input);
  }
}

bool OnlyBlanks(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = q7::fuzz::Text(data, size);
  if (size > 4096) return 0;
  try {
    q7::WriteRecipientFilter(input, q7::SqlDialect::kTransactSql);
  } catch (const q7::Error& e) {
    if (e.number() != q7::errnum::kInvalidArgument) Finding("an error other than 5", input);
  }
  std::string filter;
  try {
    filter = q7::WriteRecipientFilter(input, q7::SqlDialect::kSqlite);
  } catch (const q7::Error& e) {
    if (e.number() != q7::errnum::kInvalidArgument) Finding("an error other than 5", input);
    return 0;
  }
  // Blanks are appended as they are, for the database to refuse.
  if (OnlyBlanks(filter)) return 0;
  if (q7::WriteRecipientFilter(filter, q7::SqlDialect::kSqlite) != filter) {
    Finding("the written filter reads differently when written again", input);
  }
  CheckAuthorized(filter, input);
  CheckOneExpression(filter, input);
  return 0;
}
