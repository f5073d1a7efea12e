#pragma once
// Variants bound to the "?" placeholders of a prepared ODBC statement with
// SQLBindParameter. The values are copied into buffers that this object owns,
// so it must live until the statement has run.
//
//   String   Unicode text (SQL_C_WCHAR as SQL_WVARCHAR, SQL_WLONGVARCHAR
//            beyond 4,000 characters)
//   Integer, Long   SQL_SMALLINT, SQL_INTEGER;  Double  SQL_DOUBLE
//   Boolean  SQL_BIT;  Decimal  SQL_DECIMAL from its exact text
//   Date     SQL_TYPE_TIMESTAMP; as the ISO text the databases keep where the
//            dialect binds dates as text (SQLite)
//   Null, Empty   NULL
// An object is no value: Error 13.
#include <sql.h>
#include <sqlext.h>

#include <deque>
#include <span>
#include <string>

#include "platform/database/driver.h"
#include "platform/database/odbc_diagnostics.h"
#include "platform/variant.h"

namespace q7 {

class OdbcParameters {
 public:
  // Binds `params` in order to `statement`, which has `expected` placeholders.
  // Throws a command-text error when the counts differ, and the driver's error.
  void Bind(SQLHSTMT statement, SQLSMALLINT expected, std::span<const Variant> params,
            const OdbcErrorContext& context);

 private:
  struct Buffer {
    std::u16string text;
    std::string narrow;
    SQL_TIMESTAMP_STRUCT timestamp{};
    int64_t number = 0;
    double real = 0;
    unsigned char bit = 0;
    SQLLEN indicator = 0;
  };

  void BindOne(SQLHSTMT statement, SQLUSMALLINT index, const Variant& value, Buffer& buffer,
               const OdbcErrorContext& context);

  std::deque<Buffer> buffers_;  // a deque: bound addresses never move
};

}  // namespace q7
