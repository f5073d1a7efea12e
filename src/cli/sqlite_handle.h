#pragma once
// Owners of the SQLite handles through which the host reaches its database
// files directly (creating them, the demo's reads): the connection is closed
// and the statement finalised on every way out.
#include <sqlite3.h>

#include <memory>
#include <string>

namespace q7 {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

struct SqliteFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

// The existing file `path`, opened read-only; null when it does not open.
SqliteHandle OpenReadOnly(const std::string& path);

// `sql` prepared on `db`; null when it does not prepare.
SqliteStatement PrepareStatement(sqlite3* db, const std::string& sql);

// Column `column` of the statement's current row as text; "" for Null.
std::string ColumnText(sqlite3_stmt* statement, int column);

}  // namespace q7
