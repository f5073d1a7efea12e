#pragma once
// A session on an in-memory SQLite database with the account functions, for
// tests of statements that need no files.
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/database/account_functions.h"
#include "platform/database/sqlite_session.h"

namespace q7::test {

inline std::unique_ptr<SqliteSession> MemorySession() {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) throw std::runtime_error("no memory database");
  sqlite3_extended_result_codes(db, 1);
  auto session = std::make_unique<SqliteSession>(db);
  RegisterAccountFunctions(db);
  return session;
}

// The one value that `sql` selects.
inline Variant Scalar(DriverSession& session, const std::string& sql,
                      std::vector<Variant> params = {}) {
  ResultSet result = session.Run(sql, params);
  if (result.rows.size() != 1 || result.rows[0].size() != 1) throw std::runtime_error("not one value");
  return result.rows[0][0];
}

}  // namespace q7::test
