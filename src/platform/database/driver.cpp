#include "platform/database/driver.h"

#include "platform/database/ado_errors.h"
#include "platform/database/odbc_driver.h"
#include "platform/database/providers.h"
#include "platform/database/sqlite_driver.h"

namespace q7 {

std::unique_ptr<Driver> DriverForProvider(const std::string& provider) {
  const std::optional<ProviderKind> kind = ProviderKindOf(provider);
  if (!kind) throw ProviderNotFoundError();
  if (*kind == ProviderKind::kSqlite) return std::make_unique<SqliteDriver>();
  return std::make_unique<OdbcDriver>();
}

}  // namespace q7
