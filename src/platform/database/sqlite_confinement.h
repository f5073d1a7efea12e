#pragma once
// A StatementConfinement (driver.h) held by SQLite's authorizer: while a
// ConfinedScope lives, a statement prepared on the connection may only
// select, read the confinement's tables and call its functions. Everything
// else (another table, a function such as load_extension, a recursive common
// table expression, a pragma, an attach) makes the prepare fail with
// "not authorized". The authorizer is removed when the scope ends.
#include "platform/database/driver.h"

struct sqlite3;

namespace q7 {

class ConfinedScope {
 public:
  ConfinedScope(sqlite3* db, const StatementConfinement& confinement);
  ~ConfinedScope();
  ConfinedScope(const ConfinedScope&) = delete;
  ConfinedScope& operator=(const ConfinedScope&) = delete;

 private:
  sqlite3* db_;
  StatementConfinement confinement_;
};

// Whether `confinement` lets a statement take the authorizer's `action` with
// its first two arguments `first` and `second` (either may be null).
bool ConfinementAllows(const StatementConfinement& confinement, int action, const char* first,
                       const char* second);

}  // namespace q7
