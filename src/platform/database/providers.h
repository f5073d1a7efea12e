#pragma once
// The providers a connection text may name, as the suite writes them, the
// kind of connection each one makes and the driver that makes it, in one
// table. A provider that is not in the table does not open
// (ProviderNotFoundError).
#include <array>
#include <memory>
#include <optional>
#include <string_view>

namespace q7 {

class Driver;

enum class ProviderKind {
  kSqlite,     // the embedded database
  kSqlServer,  // SQL Server through unixODBC and [odbc] sqlserver_driver
  kOdbc,       // any ODBC data source (DSN= or Driver=)
};

// The drivers of the table (sqlite_driver.h, odbc_driver.h).
std::unique_ptr<Driver> NewSqliteDriver();
std::unique_ptr<Driver> NewOdbcDriver();

struct Provider {
  std::string_view name;  // compared ignoring ASCII case
  ProviderKind kind;
  std::unique_ptr<Driver> (*newDriver)();
};

inline constexpr std::array<Provider, 5> kProviders = {{
    {"SQLite", ProviderKind::kSqlite, NewSqliteDriver},
    {"SQLOLEDB", ProviderKind::kSqlServer, NewOdbcDriver},
    {"SQLNCLI11", ProviderKind::kSqlServer, NewOdbcDriver},
    {"MSOLEDBSQL", ProviderKind::kSqlServer, NewOdbcDriver},
    {"MSDASQL", ProviderKind::kOdbc, NewOdbcDriver},
}};

// The provider named `name`; null when the table has none.
const Provider* FindProvider(std::string_view name);

// The kind of the provider named `name`; nothing when the table has none.
std::optional<ProviderKind> ProviderKindOf(std::string_view name);

}  // namespace q7
