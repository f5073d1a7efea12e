/*
 * Answers SQLite's authorizer from a StatementConfinement. While a ConfinedScope lives, SQLite
 * calls Authorize as it compiles a statement, and ConfinementAllows decides by action and name.
 */
#include "platform/database/sqlite_confinement.h"

#include <sqlite3.h>

#include "platform/database/ascii_case.h"

namespace q7 {
namespace {

bool Listed(std::span<const std::string_view> names, const char* name) {
  if (name == nullptr) return false;
  for (std::string_view listed : names) {
    if (EqualsIgnoringAsciiCase(listed, name)) return true;
  }
  return false;
}

int Authorize(void* confinement, int action, const char* first, const char* second, const char*,
              const char*) {
  return ConfinementAllows(*static_cast<const StatementConfinement*>(confinement), action, first, second)
             ? SQLITE_OK
             : SQLITE_DENY;
}

}  // namespace

bool ConfinementAllows(const StatementConfinement& confinement, int action, const char* first,
                       const char* second) {
  switch (action) {
    case SQLITE_SELECT: return true;
    // SQLite passes the table first and the column second, so a listed table is readable in every
    // column.
    case SQLITE_READ: return Listed(confinement.tables, first);
    // Here the first argument is null and the second names the function.
    case SQLITE_FUNCTION: return Listed(confinement.functions, second);
    default: return false;
  }
}

ConfinedScope::ConfinedScope(sqlite3* db, const StatementConfinement& confinement)
    : db_(db), confinement_(confinement) {
  // SQLite keeps this pointer, so it refers to the scope's own member.
  sqlite3_set_authorizer(db_, Authorize, &confinement_);
}

// A connection has one authorizer, so an inner scope's end would also lift an outer one.
ConfinedScope::~ConfinedScope() { sqlite3_set_authorizer(db_, nullptr, nullptr); }

}  // namespace q7
