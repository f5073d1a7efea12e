#include "cli/user_locales.h"

#include "cli/database_files.h"
#include "cli/sqlite_handle.h"

namespace q7 {

std::map<std::string, std::string> UserLocales(const std::string& dir, const std::string& keyColumn) {
  std::map<std::string, std::string> locales;
  const SqliteHandle db = OpenReadOnly(SystemDatabasePath(dir));
  if (!db) return locales;
  // keyColumn is one of the host's own column names, never outside input.
  const SqliteStatement statement = PrepareStatement(
      db.get(), "SELECT " + keyColumn + ", localeid FROM Ua_User WHERE " + keyColumn + " <> ''");
  if (!statement) return locales;
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    locales[ColumnText(statement.get(), 0)] = ColumnText(statement.get(), 1);
  }
  return locales;
}

}  // namespace q7
