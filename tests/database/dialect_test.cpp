// Which dialect a data source gets from the DBMS name its ODBC driver reports:
// the SQLite dialect rewrites every statement and reads the driver's text as
// UTF-8, so a SQL Server taken for SQLite (or the reverse) would run other
// statements than the ones written.
#include "platform/database/dialect.h"

#include <gtest/gtest.h>

namespace q7::test {
namespace {

TEST(DialectTest, DbmsNameThatStartsWithSqliteInAnyCaseIsSqliteAndEveryOtherIsTransactSql) {
  struct Case {
    const char* dbmsName;
    SqlDialect dialect;
  } cases[] = {
      {"SQLite", SqlDialect::kSqlite},
      {"sqlite3", SqlDialect::kSqlite},
      {"SQLITE 3.40", SqlDialect::kSqlite},
      {"Microsoft SQL Server", SqlDialect::kTransactSql},
      {"SQLit", SqlDialect::kTransactSql},         // shorter than the name
      {" SQLite", SqlDialect::kTransactSql},       // only at the start
      {"MySQLite", SqlDialect::kTransactSql},
      {"", SqlDialect::kTransactSql},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DialectOfDbms(c.dbmsName).id, c.dialect) << c.dbmsName;
  }
}

}  // namespace
}  // namespace q7::test
