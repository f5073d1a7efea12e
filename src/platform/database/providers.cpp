/*
 * Resolves provider names by a linear scan of kProviders and supplies the factory functions that
 * the table points to.
 */
#include "platform/database/providers.h"

#include "platform/database/ascii_case.h"
#include "platform/database/odbc_driver.h"
#include "platform/database/sqlite_driver.h"

namespace q7 {

std::unique_ptr<Driver> NewSqliteDriver() { return std::make_unique<SqliteDriver>(); }
std::unique_ptr<Driver> NewOdbcDriver() { return std::make_unique<OdbcDriver>(); }

const Provider* FindProvider(std::string_view name) {
  for (const Provider& provider : kProviders) {
    // The pointer refers to the constant table itself, so callers may keep it and must not free
    // it.
    if (EqualsIgnoringAsciiCase(name, provider.name)) return &provider;
  }
  return nullptr;
}

std::optional<ProviderKind> ProviderKindOf(std::string_view name) {
  const Provider* provider = FindProvider(name);
  if (!provider) return std::nullopt;
  return provider->kind;
}

}  // namespace q7
