/*
 * Wraps SQLite calls in owning handles: a failed open or prepare yields an empty handle, not an
 * exception, so callers must test it.
 */
#include "cli/sqlite_handle.h"

namespace q7 {

SqliteHandle OpenReadOnly(const std::string& path) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // A failed open still hands back a handle, which only closing frees.
  SqliteHandle db(raw);
  // Resetting also discards the handle's error message.
  if (rc != SQLITE_OK) db.reset();
  return db;
}

SqliteStatement PrepareStatement(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
  SqliteStatement statement(raw);
  if (rc != SQLITE_OK) statement.reset();
  return statement;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  // SQL NULL comes back as a null pointer and becomes an empty string; text stops at its first
  // zero byte.
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

}  // namespace q7
