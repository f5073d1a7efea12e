#include "platform/database/odbc_sqlite_source.h"

#include <array>
#include <filesystem>

#include "platform/database/ado_errors.h"
#include "platform/database/ascii_case.h"
#include "platform/database/database_errors.h"
#include "platform/database/sqlite_wal_settings.h"
#include "platform/conversions.h"

namespace q7 {
namespace {

constexpr char kSystemCatalog[] = "ZKSystem";

struct AttachedDatabases {
  std::string mainFile;
  bool hasSystem = false;
};

AttachedDatabases ListDatabases(DriverSession& session) {
  const ResultSet list = session.Run("PRAGMA database_list", {});
  AttachedDatabases found;
  for (const auto& row : list.rows) {
    if (row.size() < 3) continue;
    const std::string name = ToText(row[1]);
    if (name == "main") found.mainFile = row[2].IsNull() ? "" : ToText(row[2]);
    if (EqualsIgnoringAsciiCase(name, kSystemCatalog)) found.hasSystem = true;
  }
  return found;
}

void AttachSystemDatabase(DriverSession& session, const std::string& mainFile) {
  const std::filesystem::path systemFile =
      std::filesystem::path(mainFile).parent_path() / (std::string(kSystemCatalog) + ".db");
  // ATTACH would create a missing file: the system database must exist.
  std::error_code ec;
  if (mainFile.empty() || !std::filesystem::is_regular_file(systemFile, ec)) {
    throw DatabaseError(DatabaseErrorClass::kGeneral,
                        "unable to open database file (" + systemFile.string() + ")");
  }
  const std::array<Variant, 1> path{Variant(systemFile.string())};
  session.Run("ATTACH DATABASE ? AS ZKSystem", path);
}

// The data source's SyncPragma reaches only the file it opens, which is left
// as the site set it; the attached system database starts at SQLite's
// default, which syncs the WAL at every commit of a post. In WAL mode it gets
// what the SQLite driver gives it.
void UseWalSettings(DriverSession& session) {
  const ResultSet mode = session.Run(std::string("PRAGMA ") + kSystemCatalog + ".journal_mode", {});
  const bool wal = !mode.rows.empty() && !mode.rows[0].empty() &&
                   EqualsIgnoringAsciiCase(ToText(mode.rows[0][0]), "wal");
  if (wal) session.Run(std::string("PRAGMA ") + kSystemCatalog + ".synchronous=" + kWalSynchronous, {});
  session.Run("PRAGMA wal_autocheckpoint=" + std::to_string(kWalCheckpointPages), {});
}

}  // namespace

void PrepareSqliteSource(DriverSession& session, const std::string& catalog) {
  const AttachedDatabases databases = ListDatabases(session);
  const std::filesystem::path mainFile(databases.mainFile);
  if (!catalog.empty() && (mainFile.extension() != ".db" || mainFile.stem() != catalog)) {
    throw BadArgumentsError("Initial Catalog " + catalog +
                            " is not the database that the data source opened");
  }
  if (!databases.hasSystem) AttachSystemDatabase(session, databases.mainFile);
  UseWalSettings(session);
}

}  // namespace q7
