#include "platform/database/driver.h"

#include "platform/database/ado_errors.h"
#include "platform/database/ascii_case.h"
#include "platform/database/odbc_connection_text.h"
#include "platform/database/odbc_driver.h"
#include "platform/database/sqlite_driver.h"

namespace q7 {

std::unique_ptr<Driver> DriverForProvider(const std::string& provider) {
  if (EqualsIgnoringAsciiCase(provider, "SQLite")) return std::make_unique<SqliteDriver>();
  if (IsSqlServerProvider(provider) || IsOdbcProvider(provider)) return std::make_unique<OdbcDriver>();
  throw ProviderNotFoundError();
}

}  // namespace q7
