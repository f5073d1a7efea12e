#include "platform/database/driver.h"

#include "platform/database/ado_errors.h"
#include "platform/database/ascii_case.h"
#include "platform/database/sqlite_driver.h"

namespace q7 {

std::unique_ptr<Driver> DriverForProvider(const std::string& provider) {
  if (EqualsIgnoringAsciiCase(provider, "SQLite")) return std::make_unique<SqliteDriver>();
  throw ProviderNotFoundError();
}

}  // namespace q7
