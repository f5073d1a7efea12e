// Floor of the statement rewrite: bare SQLite preparing a condition already
// written in its own dialect, with a stand-in for the decimal function.
//   q7floor_sqlite_prepare STATEMENT_FILE
#include <sqlite3.h>

#include "floors/floor_clock.h"
#include "floors/floor_input.h"

namespace {
void Decimal(sqlite3_context* context, int, sqlite3_value** values) {
  sqlite3_result_value(context, values[0]);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) q7::bench::Fail("usage: STATEMENT_FILE");
  const std::string sql = q7::bench::ReadWhole(argv[1]);
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) q7::bench::Fail("cannot open an in-memory database");
  sqlite3_create_function(db, "q7_decimal", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Decimal,
                          nullptr, nullptr);
  q7::bench::FloorClock clock;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    q7::bench::Fail("cannot prepare", sqlite3_errmsg(db));
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
  }
  sqlite3_finalize(statement);
  clock.Report();
  sqlite3_close(db);
  return 0;
}
