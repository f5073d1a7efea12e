// The SQLSTATE of an ODBC diagnostic as the number of the error's class: what
// a host tells a syntax error, a bad value, a time-out and a refused login by.
#include "platform/database/odbc_diagnostics.h"

#include <gtest/gtest.h>

namespace q7::test {
namespace {

TEST(OdbcDiagnosticsTest, EachSqlStateAnswersTheNumberOfItsClass) {
  struct Case {
    const char* sqlState;
    int32_t number;
  } cases[] = {
      {"42S02", errnum::kDbCommandText},  // no such table
      {"42S22", errnum::kDbCommandText},  // no such column
      {"42000", errnum::kDbCommandText},  // syntax error or access violation
      {"37000", errnum::kDbCommandText},  // ODBC 2's syntax error
      {"22018", errnum::kDbConversion},   // invalid character value for cast
      {"22005", errnum::kDbConversion},   // error in assignment
      {"07006", errnum::kDbConversion},   // restricted data type attribute violation
      {"22003", errnum::kDbOverflow},     // numeric value out of range
      {"23000", errnum::kDbIntegrity},    // integrity constraint violation
      {"HYT00", errnum::kDbBusy},         // statement timed out
      {"HYT01", errnum::kDbBusy},         // connection timed out
      {"28000", errnum::kDbLoginFailed},  // invalid authorization
      {"08001", errnum::kDbGeneral},      // cannot connect
      {"HY000", errnum::kDbGeneral},      // the driver's general error
      {"22001", errnum::kDbGeneral},      // right truncation is no class of its own
      {"2", errnum::kDbGeneral},          // a prefix of a class is not the class
      {"", errnum::kDbGeneral},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DatabaseErrorNumber(ClassOfSqlState(c.sqlState)), c.number) << c.sqlState;
  }
}

}  // namespace
}  // namespace q7::test
