#pragma once
// A session on one ODBC connection. The dialect (dialect.h) comes from the
// DBMS name that the data source reports, once, when the session opens;
// statements go to the data source as its dialect's rewrite makes them (T-SQL
// as the system writes it, or rewritten for SQLite). Every statement is prepared
// once per text and kept, runs within [database] command_timeout_s (by the
// driver's query timeout, or a watchdog's SQLCancel where the driver ignores
// it), and has
// all its rows read before Run returns. Transactions switch autocommit off
// until SQLEndTran. One thread at a time.
#include <memory>
#include <span>
#include <string>

#include "platform/database/driver.h"
#include "platform/database/odbc_diagnostics.h"
#include "platform/database/odbc_handles.h"
#include "platform/database/odbc_statement_cache.h"
#include "platform/database/odbc_statement_watchdog.h"

namespace q7 {

struct OdbcSessionOptions {
  std::string shownAs;   // the server or data source, for messages
  std::string password;  // kept out of every message
  int commandTimeoutS = 30;
};

class OdbcSession : public DriverSession {
 public:
  // Takes the connected `connection` and its `environment`; the dialect is
  // read from the connection. Closing rolls back an open transaction.
  OdbcSession(OdbcHandle environment, std::unique_ptr<OdbcConnectionHandle> connection,
              OdbcSessionOptions options);
  ~OdbcSession() override;

  ResultSet Run(const std::string& sql, std::span<const Variant> params) override;
  // Begin fails while a transaction is open; Commit and Rollback fail when
  // none is. A failed commit leaves the transaction open for Rollback.
  void BeginTransaction() override;
  void Commit() override;
  void Rollback() override;
  SqlDialect Dialect() const override { return dialect_->id; }
  StatementRoute Route() const override { return StatementRoute::kOdbc; }

  // Makes `catalog` the connection's current catalog (SQL_ATTR_CURRENT_CATALOG).
  void UseCatalog(const std::string& catalog);

 private:
  OdbcErrorContext Context() const { return {dialect_, options_.shownAs, options_.password}; }
  void SetAutocommit(bool on);

  OdbcHandle environment_;
  std::unique_ptr<OdbcConnectionHandle> connection_;
  OdbcSessionOptions options_;
  // q7::, as the member function Dialect hides the type.
  const q7::Dialect* dialect_ = &DialectOf(SqlDialect::kTransactSql);
  bool in_transaction_ = false;
  // For a driver that ignores the query timeout; null otherwise.
  std::unique_ptr<OdbcStatementWatchdog> watchdog_;
  OdbcStatementCache statements_;  // declared last: freed before the connection
};

}  // namespace q7
