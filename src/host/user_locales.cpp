/*
 * Maps each non-empty keyColumn value in Ua_User to its localeid through a read-only connection. A
 * database that cannot be opened or queried gives an empty map, not an error.
 */
#include "host/user_locales.h"

#include <sqlite3.h>

#include "host/database_files.h"

namespace q7 {
namespace {

std::string ColumnText(sqlite3_stmt* stmt, int i) {
  // SQLite returns a null pointer for SQL NULL, which std::string must not be built from.
  const unsigned char* t = sqlite3_column_text(stmt, i);
  return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
}

}  // namespace

std::map<std::string, std::string> UserLocales(const std::string& dir, const std::string& keyColumn) {
  std::map<std::string, std::string> locales;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(SystemDatabasePath(dir).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // keyColumn is one of the host's own column names, never outside input.
    const std::string sql =
        "SELECT " + keyColumn + ", localeid FROM Ua_User WHERE " + keyColumn + " <> ''";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) locales[ColumnText(stmt, 0)] = ColumnText(stmt, 1);
    }
    sqlite3_finalize(stmt);
  }
  // A failed open can still leave a handle to release, so this runs on both paths.
  sqlite3_close(db);
  return locales;
}

}  // namespace q7
