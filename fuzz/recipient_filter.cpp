// The filter check against SQLite's own reading. Whenever the check accepts a
// filter, SQLite must read it as one parenthesised expression; each probe
// below would give a different answer if the filter ended its parentheses,
// the statement, or hid the text after it:
// - the whole operator statement, on an account where no one holds the
//   authority, returns no row, and nothing follows the statement;
// - `SELECT (F) AS q7end, 2 AS q7two` has exactly those two columns;
// - `... WHERE 0 AND (F)` counts no row, `... WHERE 1 OR (F)` keeps every one.
// - `SELECT 1 FROM Ua_User a WHERE (F)` reads no table but Ua_User, as
//   SQLite's authorizer sees the statement prepared.
// A probe that SQLite refuses (a bad condition) or that fails while running
// says nothing either way. Statements are bounded in steps and size.
#include <sqlite3.h>

#include <set>
#include <string>

#include "data/operators.h"
#include "data/recipient_filter.h"
#include "fuzz_input.h"
#include "platform/database/tsql_rewrite.h"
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
                 "CREATE TABLE zksystem.ua_holdauth (cacc_id TEXT, iYear INTEGER, cUser_Id TEXT,"
                 " iisuser INTEGER, cAuth_Id TEXT);"
                 "CREATE TABLE zksystem.UA_role (cGroup_Id TEXT, cUser_Id TEXT);"
                 "INSERT INTO zksystem.Ua_User VALUES ('u1','Ann','a@x','1','en-US'),"
                 " ('u2','Bob','b@x','2','zh-CN'), ('u3','Cai',NULL,NULL,'en-US');"
                 "INSERT INTO zksystem.ua_holdauth VALUES ('002',2026,'u1',1,'FA18082'),"
                 " ('002',2026,'R1',0,'FA18082');"
                 "INSERT INTO zksystem.UA_role VALUES ('R1','u2');",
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

bool OnlyBlanks(const char* tail) {
  for (; *tail; ++tail) {
    if (*tail != ' ' && *tail != '\t' && *tail != '\n' && *tail != '\r') return false;
  }
  return true;
}

// A prepared probe; `stmt` is null when SQLite refuses the text.
struct Probe {
  explicit Probe(const std::string& sql) {
    Budget* budget = &budget_;
    budget->left = 2000;
    sqlite3_progress_handler(Database(), 100, Countdown, budget);
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(Database(), sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail) !=
        SQLITE_OK) {
      stmt = nullptr;
    }
    tail_is_blank = stmt == nullptr || OnlyBlanks(tail);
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
  bool tail_is_blank = true;

 private:
  Budget budget_;
};

void CheckOperatorStatement(const std::string& filter, std::string_view input) {
  std::string statement;
  try {
    statement = q7::RewriteTsql(q7::AllModeOperatorSql(filter));
  } catch (const q7::Error& e) {
    // Converts nested past the rewrite's bound: refused before the engine.
    if (e.number() != q7::errnum::kInvalidArgument) Finding("an unexpected rewrite error", input);
    return;
  }
  Probe probe(statement);
  if (!probe.stmt) return;
  if (!probe.tail_is_blank) Finding("text after the operator statement", input);
  sqlite3_bind_text(probe.stmt, 1, "001", -1, SQLITE_STATIC);
  sqlite3_bind_int(probe.stmt, 2, 2026);
  sqlite3_bind_text(probe.stmt, 3, "001", -1, SQLITE_STATIC);
  sqlite3_bind_int(probe.stmt, 4, 2026);
  std::vector<long long> rows;
  if (probe.Rows(rows) && !rows.empty()) Finding("a user outside the authority selected", input);
}

void CheckColumns(const std::string& filter, std::string_view input) {
  Probe probe("SELECT (" + filter + ") AS q7end, 2 AS q7two FROM zksystem.Ua_User a");
  if (!probe.stmt) return;
  if (!probe.tail_is_blank) Finding("text after the column probe", input);
  if (sqlite3_column_count(probe.stmt) != 2 ||
      std::string(sqlite3_column_name(probe.stmt, 0)) != "q7end" ||
      std::string(sqlite3_column_name(probe.stmt, 1)) != "q7two") {
    Finding("the filter changed the column list", input);
  }
}

void CheckConditions(const std::string& filter, std::string_view input) {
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

int RecordRead(void* tables, int action, const char* table, const char*, const char*,
               const char*) {
  if (action == SQLITE_READ && table != nullptr) {
    static_cast<std::set<std::string>*>(tables)->insert(table);
  }
  return SQLITE_OK;
}

void CheckTablesRead(const std::string& filter, std::string_view input) {
  std::set<std::string> tables;
  sqlite3_set_authorizer(Database(), RecordRead, &tables);
  { Probe probe("SELECT 1 FROM zksystem.Ua_User a WHERE (" + filter + ")"); }
  sqlite3_set_authorizer(Database(), nullptr, nullptr);
  for (const std::string& table : tables) {
    if (sqlite3_stricmp(table.c_str(), "Ua_User") != 0) Finding("the filter reads another table", input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = q7::fuzz::Text(data, size);
  if (size > 4096) return 0;
  try {
    q7::CheckRecipientFilter(input, q7::SqlDialect::kTransactSql, q7::StatementRoute::kOdbc);
  } catch (const q7::Error&) {
  }
  try {
    q7::CheckRecipientFilter(input, q7::SqlDialect::kSqlite, q7::StatementRoute::kDirect);
  } catch (const q7::Error&) {
    return 0;
  }
  const std::string filter(input);
  CheckOperatorStatement(filter, input);
  CheckColumns(filter, input);
  CheckConditions(filter, input);
  CheckTablesRead(filter, input);
  return 0;
}
