#pragma once
// One prepared statement on an ODBC connection: prepared once, run any number
// of times with new parameter values, each run reading every row of its
// result before it returns and leaving the statement closed, ready to run
// again. Statements run at most `timeoutS` seconds (0: no bound).
#include <sql.h>

#include <span>
#include <string>

#include "platform/database/driver.h"
#include "platform/database/odbc_diagnostics.h"
#include "platform/database/odbc_handles.h"
#include "platform/database/odbc_fetch.h"
#include "platform/database/odbc_parameters.h"

namespace q7 {

class OdbcStatement {
 public:
  // Prepares `sql` (UTF-8) on `connection`. Throws the driver's error.
  OdbcStatement(SQLHDBC connection, const std::string& sql, int timeoutS,
                const OdbcErrorContext& context);

  ResultSet Run(std::span<const Variant> params, const OdbcErrorContext& context);

 private:
  OdbcHandle handle_;
  SQLSMALLINT parameter_count_ = 0;
  OdbcParameters parameters_;
};

}  // namespace q7
