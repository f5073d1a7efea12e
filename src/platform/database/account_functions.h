#pragma once
// The functions that the account database offers on SQL Server, for the
// statements that name them:
//
//   Fa_GetAccountDate(A, date, 'm')  the period of `date`, counted in months
//       from the month of A: A's month is 1, the month before 0, the month after
//       2, a year later 13. A and date are ISO 8601 text, "yyyy-mm-dd" with an
//       optional " hh:mm[:ss[.fff]]" or "Thh:mm..." behind. A Null date gives
//       Null. Any unit but 'm', or an A or date that is no such text, fails the
//       statement with an error that names the bad argument.
//
//   q7_decimal(x, p, s)  what Convert(decimal(p,s),x) gives (see
//       tsql_rewrite.h): x exactly at s places, rounded a half away from zero,
//       encoded as decimal_column.h says. Text is read exactly, an integer as
//       it is, a real through its shortest round-trip text; Null stays Null.
//       p is 1..18 and s 0..p; a value with more than p-s whole digits, or text
//       that is no number, fails the statement.
//
// An error names the function, the argument and its kind (text, an integer,
// Null), never its value: a statement that a request shaped would otherwise
// read any row through the error text.
struct sqlite3;

namespace q7 {

// Registers both functions on `db`. Throws Error with SQLite's code when it
// cannot.
void RegisterAccountFunctions(sqlite3* db);

}  // namespace q7
