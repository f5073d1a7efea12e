#pragma once
// The system writes its statements in SQL Server's dialect. The SQLite driver
// takes them as written and rewrites only the few forms that SQLite lacks,
// never inside a string literal, a quoted identifier or a comment. Keywords
// match without regard to case:
//   isnull(                      -> ifnull(
//   dbo.Function(                -> Function(
//   db..table                    -> db.table   (the database attached as `db`)
//   Convert(decimal(p,s),x)      -> q7_decimal(x,p,s)   (also numeric, and
//                                   decimal(p) / decimal as SQL Server reads them)
// The rewrite takes one pass and memory in proportion to the statement.
// Everything else passes unchanged, so a form that the rewriter does not know
// reaches SQLite and fails there with SQLite's own message.
#include <string>
#include <string_view>

namespace q7 {

// The function that stands for Convert(decimal(p,s),x); account_functions.h
// registers it.
inline constexpr std::string_view kDecimalFunctionName = "q7_decimal";

// How deep Convert(decimal...) calls may nest; no statement of the system
// comes near it.
inline constexpr size_t kDeepestConvert = 64;

// Throws Error 5 when Convert(decimal...) calls nest deeper than
// kDeepestConvert; nothing of the statement reaches the engine then.
std::string RewriteTsql(std::string_view sql);

}  // namespace q7
