#pragma once
// Every row of an executed ODBC statement as Variants, read column by column
// with SQLGetData (long values in pieces):
//
//   char and Unicode text   String: fetched as UTF-16 (SQL_C_WCHAR) and kept
//                           as UTF-8; for SQLite as the bytes it stores
//   binary                  String of the bytes
//   decimal, numeric        Decimal, from the driver's text, never a double
//   integers                Long when it fits 32 bits, else Double
//   bit                     Boolean
//   real, float, double     Double
//   date, time, timestamp   Date
//   NULL                    Null
// Other types come as text. For SQLite (OdbcForm::storedBytes), whose columns take any type whatever
// the driver reports, text and binary values are the bytes as stored, an
// encoded decimal (decimal_column.h) becomes its Decimal, and a number column
// holding text gives that text, as the SQLite driver gives them.
#include <sql.h>

#include "platform/database/driver.h"
#include "platform/database/odbc_diagnostics.h"

namespace q7 {

// Reads the column names and every row of the result on `statement`. Throws
// the driver's error, and an overflow error for a decimal beyond 18 digits.
ResultSet FetchAll(SQLHSTMT statement, const OdbcErrorContext& context);

}  // namespace q7
