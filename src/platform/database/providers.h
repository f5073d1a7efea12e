#pragma once
// The providers a connection text may name, as the suite writes them, and
// the kind of driver each one opens. A provider that is not in the table does
// not open (ProviderNotFoundError).
#include <array>
#include <optional>
#include <string_view>

namespace q7 {

enum class ProviderKind {
  kSqlite,     // the embedded database: SqliteDriver
  kSqlServer,  // SQL Server through unixODBC and [odbc] sqlserver_driver
  kOdbc,       // any ODBC data source (DSN= or Driver=)
};

struct Provider {
  std::string_view name;  // compared ignoring ASCII case
  ProviderKind kind;
};

inline constexpr std::array<Provider, 5> kProviders = {{
    {"SQLite", ProviderKind::kSqlite},
    {"SQLOLEDB", ProviderKind::kSqlServer},
    {"SQLNCLI11", ProviderKind::kSqlServer},
    {"MSOLEDBSQL", ProviderKind::kSqlServer},
    {"MSDASQL", ProviderKind::kOdbc},
}};

// The kind of the provider named `name`; nothing when the table has none.
std::optional<ProviderKind> ProviderKindOf(std::string_view name);

}  // namespace q7
