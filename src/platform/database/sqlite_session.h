#pragma once
// A session on one SQLite connection: statements as the system writes them
// (rewritten by the SQLite dialect, dialect.h), prepared once per text and kept in a small
// cache, every row fetched before Run returns. One thread at a time.
#include <memory>
#include <span>
#include <string>

#include "platform/database/driver.h"
#include "platform/database/statement_cache.h"
#include "platform/database/statement_deadline.h"

struct sqlite3;
struct sqlite3_stmt;

namespace q7 {

class SqliteSession : public DriverSession {
 public:
  // Takes `db`, open and set up by SqliteDriver, and closes it at the end (an
  // open transaction then rolls back). A statement that runs longer than
  // `commandTimeoutSeconds` (0: no limit) fails with the busy-class timeout
  // error (statement_deadline.h).
  explicit SqliteSession(sqlite3* db, int commandTimeoutSeconds = 0);
  ~SqliteSession() override;

  // Errors carry the number of their class (sqlite_errors.h) and SQLite's
  // message.
  ResultSet Run(const std::string& sql, std::span<const Variant> params) override;
  void RunWithoutRows(const std::string& sql, std::span<const Variant> params) override;
  // Prepares `sql` anew (not from the cache, so that the authorizer sees it)
  // under a ConfinedScope, runs it and finalises it before the scope ends.
  ResultSet RunConfined(const std::string& sql, std::span<const Variant> params,
                        const StatementConfinement& confinement) override;
  void BeginTransaction() override;
  void Commit() override;
  void Rollback() override;
  SqlDialect Dialect() const override { return SqlDialect::kSqlite; }
  StatementRoute Route() const override { return StatementRoute::kDirect; }

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };

  Error LastError() const;
  ResultSet Rows(sqlite3_stmt* statement, std::span<const Variant> params);

  std::unique_ptr<sqlite3, Closer> db_;
  StatementDeadline deadline_;  // after db_: removed before it closes
  StatementCache statements_;  // after db_: finalised before it closes
};

}  // namespace q7
