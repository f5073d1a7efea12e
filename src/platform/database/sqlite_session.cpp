#include "platform/database/sqlite_session.h"

#include <sqlite3.h>

#include "platform/database/sqlite_confinement.h"
#include "platform/database/sqlite_errors.h"
#include "platform/database/sqlite_files.h"
#include "platform/database/sqlite_values.h"
#include "platform/error.h"

namespace q7 {
namespace {

// Enough for every statement of a run and the insert loops of bulk loads.
constexpr size_t kCachedStatements = 32;

// Returns a statement to its not-running state on every way out, so that it
// holds no lock and is ready for its next use. Its bindings are not cleared:
// every run binds every parameter anew before its first step (BindParameters
// refuses any other count), so an old binding is never read.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementUse() { sqlite3_reset(statement_); }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* statement_;
};

std::vector<std::string> ColumnNames(sqlite3_stmt* statement) {
  const int count = sqlite3_column_count(statement);
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement, i);
    names.emplace_back(name ? name : "");
  }
  return names;
}

}  // namespace

void SqliteSession::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

SqliteSession::SqliteSession(sqlite3* db, int commandTimeoutSeconds)
    : db_(db), deadline_(db, commandTimeoutSeconds), statements_(db, kCachedStatements) {}

SqliteSession::~SqliteSession() = default;

ResultSet SqliteSession::Run(const std::string& sql, std::span<const Variant> params) {
  StatementDeadline::Armed armed(deadline_);
  sqlite3_stmt* statement = statements_.Get(sql);
  StatementUse use(statement);
  return Rows(statement, params);
}

ResultSet SqliteSession::RunConfined(const std::string& sql, std::span<const Variant> params,
                                     const StatementConfinement& confinement) {
  StatementDeadline::Armed armed(deadline_);
  ConfinedScope confined(db_.get(), confinement);
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(
      PrepareStatement(db_.get(), sql, 0), sqlite3_finalize);
  return Rows(statement.get(), params);
}

ResultSet SqliteSession::Rows(sqlite3_stmt* statement, std::span<const Variant> params) {
  BindParameters(statement, params);
  int rc = sqlite3_step(statement);
  // The columns are known only after the first step: a statement prepared
  // before a schema change is prepared again there, "*" then naming more.
  ResultSet result;
  result.columns = ColumnNames(statement);
  const int width = static_cast<int>(result.columns.size());
  for (; rc == SQLITE_ROW; rc = sqlite3_step(statement)) {
    std::vector<Variant>& row = result.rows.emplace_back();
    row.reserve(static_cast<size_t>(width));
    for (int i = 0; i < width; ++i) row.push_back(ColumnValue(statement, i));
  }
  if (rc != SQLITE_DONE) throw LastError();
  return result;
}

Error SqliteSession::LastError() const {
  sqlite3* db = db_.get();
  const int code = sqlite3_extended_errcode(db);
  if (code == SQLITE_INTERRUPT && deadline_.Expired()) return deadline_.TimeoutError(sqlite3_errmsg(db));
  return NamingFiles(SqliteError(db), code, db);
}

void SqliteSession::RunWithoutRows(const std::string& sql, std::span<const Variant> params) {
  StatementDeadline::Armed armed(deadline_);
  sqlite3_stmt* statement = statements_.Get(sql);
  StatementUse use(statement);
  BindParameters(statement, params);
  int rc = sqlite3_step(statement);
  while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
  if (rc != SQLITE_DONE) throw LastError();
}

void SqliteSession::BeginTransaction() { Run("BEGIN", {}); }
void SqliteSession::Commit() { Run("COMMIT", {}); }
void SqliteSession::Rollback() { Run("ROLLBACK", {}); }

}  // namespace q7
