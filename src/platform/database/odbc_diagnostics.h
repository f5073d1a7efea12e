#pragma once
// The diagnostic records of a failed ODBC call as the database layer's error:
// the number of the SQLSTATE's class (database_errors.h) and the driver's
// messages as the description.
//
//   42S02, 42S22, 42xxx, 37xxx    command text
//   22018, 22005, 07006           conversion
//   22003                         overflow
//   23xxx                         integrity
//   HYT00, HYT01                  busy (timeout)
//   28xxx                         login failed
//   08xxx and the rest            general
//
// A driver that reports every engine error as HY000 with SQLite's result code
// as the native error (OdbcForm::sqliteResultCodes) is read by that code, as
// the SQLite driver's errors are (sqlite_errors.h).
#include <sql.h>

#include <string>
#include <string_view>

#include "platform/database/database_errors.h"
#include "platform/database/dialect.h"
#include "platform/error.h"

namespace q7 {

DatabaseErrorClass ClassOfSqlState(std::string_view sqlState);

// What a call on a connection needs to know beyond its handle: the dialect of
// the data source (its OdbcForm says how to read the driver's text), and how
// messages name the source.
struct OdbcErrorContext {
  const Dialect* dialect = &DialectOf(SqlDialect::kTransactSql);
  std::string_view shownAs;   // appended in parentheses when not empty
  std::string_view password;  // removed from every message when not empty
};

// The error of the last call on `handle` (of ODBC type `handleType`). With no
// diagnostic record, `fallback` describes the failure.
Error OdbcError(SQLSMALLINT handleType, SQLHANDLE handle, const OdbcErrorContext& context,
                std::string_view fallback = "the ODBC driver reported a failure");

// Throws OdbcError when `rc` is neither SQL_SUCCESS nor SQL_SUCCESS_WITH_INFO.
void CheckOdbc(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
               const OdbcErrorContext& context);

}  // namespace q7
