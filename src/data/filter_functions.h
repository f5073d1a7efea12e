#pragma once
// The scalar functions a recipient filter may call, each with the number of
// arguments it takes and its spelling on each engine. A name outside this
// list is no part of a filter: it is refused before any statement is made.
#include <span>
#include <string_view>

#include "platform/database/dialect.h"

namespace q7 {

struct FilterFunction {
  // The names a filter may use for it, in any letter case.
  std::span<const std::string_view> names;
  size_t min_args;
  size_t max_args;
  // How the engine spells it; SQL Server's TRIM and two-argument SUBSTRING
  // are written in forms every server version reads (FilterCall).
  std::string_view sqlite_name;
  std::string_view tsql_name;
};

// The function a filter calls `name` (any letter case), or null.
const FilterFunction* FindFilterFunction(std::string_view name);

// The names SQLite sees called by a written filter: every function's SQLite
// spelling, and `like`, which SQLite's LIKE calls.
std::span<const std::string_view> SqliteFilterFunctionNames();

}  // namespace q7
