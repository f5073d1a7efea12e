#include "platform/database/odbc_statement.h"

#include <sqlext.h>

#include "platform/text_codec.h"

namespace q7 {
namespace {

// Leaves the statement closed and unbound on every way out of a run.
class CloseAfterRun {
 public:
  explicit CloseAfterRun(SQLHSTMT statement) : statement_(statement) {}
  ~CloseAfterRun() {
    SQLFreeStmt(statement_, SQL_CLOSE);
    SQLFreeStmt(statement_, SQL_RESET_PARAMS);
  }
  CloseAfterRun(const CloseAfterRun&) = delete;
  CloseAfterRun& operator=(const CloseAfterRun&) = delete;

 private:
  SQLHSTMT statement_;
};

bool IsNotImplemented(SQLHSTMT statement) {
  SQLWCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLWCHAR message[8];
  SQLGetDiagRecW(SQL_HANDLE_STMT, statement, 1, state, &native, message, 8, &length);
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(state), 5)) == "HYC00";
}

void BoundTime(SQLHSTMT statement, int timeoutS, const OdbcErrorContext& context) {
  const SQLRETURN rc = SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutS)), 0);
  // A driver without statement timeouts still runs the statement.
  if (!SQL_SUCCEEDED(rc) && !IsNotImplemented(statement)) {
    throw OdbcError(SQL_HANDLE_STMT, statement, context);
  }
}

// A driver without wide calls (the SQLite ODBC driver) would get UTF-16 from
// the driver manager with only the low byte of every unit kept (U+0128
// arriving as "("), and so run other text than the one that was checked. It
// reads narrow text as UTF-8, which is what it gets.
SQLRETURN Prepare(SQLHSTMT statement, const std::string& sql, const OdbcForm& odbc) {
  if (!odbc.wideText) {
    std::string narrow = sql;
    return SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(narrow.data()),
                      static_cast<SQLINTEGER>(narrow.size()));
  }
  std::u16string wide = Utf8ToUtf16(sql);
  return SQLPrepareW(statement, reinterpret_cast<SQLWCHAR*>(wide.data()),
                     static_cast<SQLINTEGER>(wide.size()));
}

}  // namespace

OdbcStatement::OdbcStatement(SQLHDBC connection, const std::string& sql, int timeoutS,
                             const OdbcErrorContext& context)
    : handle_(NewStatementHandle(connection, context)) {
  SQLHSTMT statement = handle_.get();
  if (sql.find('\0') != std::string::npos) {
    throw DatabaseError(DatabaseErrorClass::kCommandText, "the statement text holds a NUL character");
  }
  BoundTime(statement, timeoutS, context);
  CheckOdbc(Prepare(statement, sql, context.dialect->odbc), SQL_HANDLE_STMT, statement, context);
  CheckOdbc(SQLNumParams(statement, &parameter_count_), SQL_HANDLE_STMT, statement, context);
}

ResultSet OdbcStatement::Run(std::span<const Variant> params, const OdbcErrorContext& context,
                             OdbcStatementWatchdog* watchdog) {
  try {
    return RunOnce(params, context, watchdog);
  } catch (const Error&) {
    if (!watchdog || !watchdog->Expired()) throw;
    throw DatabaseError(DatabaseErrorClass::kBusy,
                        "the statement ran longer than the command timeout of " +
                            std::to_string(watchdog->timeout_s()) + " s ([database] command_timeout_s)");
  }
}

ResultSet OdbcStatement::RunOnce(std::span<const Variant> params, const OdbcErrorContext& context,
                                 OdbcStatementWatchdog* watchdog) {
  SQLHSTMT statement = handle_.get();
  CloseAfterRun close(statement);
  parameters_.Bind(statement, parameter_count_, params, context);
  const OdbcStatementWatchdog::Armed watched(watchdog, statement);
  const SQLRETURN rc = SQLExecute(statement);
  // SQL_NO_DATA: an UPDATE or DELETE that met no row.
  if (rc != SQL_NO_DATA) CheckOdbc(rc, SQL_HANDLE_STMT, statement, context);
  ResultSet result = rc == SQL_NO_DATA ? ResultSet{} : FetchAll(statement, context);
  // Later results of the statement (SQL Server's row counts, an error raised
  // after the first rows) are read too, so that no error goes unseen.
  for (SQLRETURN more = SQLMoreResults(statement); more != SQL_NO_DATA; more = SQLMoreResults(statement)) {
    CheckOdbc(more, SQL_HANDLE_STMT, statement, context);
  }
  return result;
}

}  // namespace q7
