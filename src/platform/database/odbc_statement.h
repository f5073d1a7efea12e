#pragma once
// One prepared statement on an ODBC connection: prepared once, run any number
// of times with new parameter values, each run reading every row of its
// result before it returns and leaving the statement closed, ready to run
// again. Statements run at most `timeoutS` seconds (0: no bound), by the
// driver's query timeout or by a watchdog's cancel.
#include <sql.h>

#include <span>
#include <string>

#include "platform/database/driver.h"
#include "platform/database/odbc_diagnostics.h"
#include "platform/database/odbc_handles.h"
#include "platform/database/odbc_fetch.h"
#include "platform/database/odbc_parameters.h"
#include "platform/database/odbc_statement_watchdog.h"

namespace q7 {

class OdbcStatement {
 public:
  // Prepares `sql` (UTF-8) on `connection`. Throws the driver's error.
  OdbcStatement(SQLHDBC connection, const std::string& sql, int timeoutS,
                const OdbcErrorContext& context);

  // Runs the statement; `watchdog`, when given, cancels it at its command
  // timeout, and the run then fails with the busy-class timeout error.
  ResultSet Run(std::span<const Variant> params, const OdbcErrorContext& context,
                OdbcStatementWatchdog* watchdog = nullptr);

 private:
  ResultSet RunOnce(std::span<const Variant> params, const OdbcErrorContext& context,
                    OdbcStatementWatchdog* watchdog);

  OdbcHandle handle_;
  SQLSMALLINT parameter_count_ = 0;
  OdbcParameters parameters_;
};

}  // namespace q7
