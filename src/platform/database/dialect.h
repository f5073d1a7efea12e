#pragma once
// Everything that differs between the engines behind a connection, in one
// place: what the suite's T-SQL statements become before the engine reads
// them, and what the engine's ODBC driver takes and gives where ODBC drivers
// differ. There is one Dialect per engine; a session picks its own once,
// when it opens (SQLite for the SQLite driver, DialectOfDbms for an ODBC data
// source), and code that would differ between the engines reads the rules of
// that Dialect instead of asking which engine it has. (The recipient filter
// is written for the engine by its own writer, recipient_filter.h.)
#include <string>
#include <string_view>

namespace q7 {

// Names a dialect: the SQLite engine, or SQL Server's Transact-SQL.
enum class SqlDialect { kSqlite, kTransactSql };

// What the engine's ODBC driver takes and gives where ODBC drivers differ.
struct OdbcForm {
  // Statement text and diagnostics travel as UTF-16 through the wide calls;
  // otherwise as UTF-8 through the narrow ones (a driver without wide calls
  // would get only the low byte of every UTF-16 unit from the manager).
  bool wideText;
  // A Date parameter is bound as the "yyyy-mm-dd[ hh:mm:ss]" text that the
  // databases keep, not as a timestamp.
  bool datesAsText;
  // Column values are read as the bytes stored and typed as the SQLite
  // driver types them, whatever type the driver reports for the column.
  bool storedBytes;
  // The native error of an HY000 record is SQLite's result code, which then
  // decides the error's class rather than the SQLSTATE.
  bool sqliteResultCodes;
  // Initial Catalog names the data source's own file, and the system
  // database is attached beside it as the SQLite driver attaches it; else it
  // is the connection's current catalog.
  bool catalogIsFile;
  // The driver ignores SQL_ATTR_QUERY_TIMEOUT: a watchdog cancels a statement
  // that runs past the command timeout (odbc_statement_watchdog.h).
  bool cancelAtTimeout;
};

// How a statement matches text against a pattern letter for letter, as the
// purge of the alert's messages does. SQLite's LIKE ignores the case of ASCII
// letters, so SQLite matches with GLOB, which does not; SQL Server's LIKE
// compares as the column's collation does, the same rule by which the server
// tells its databases' names apart.
struct TextPattern {
  // The operator between the text and the pattern, and what follows the
  // pattern ("" or an ESCAPE clause).
  std::string_view op;
  std::string_view escape;
  // The wildcard for any text, zero or more characters.
  char anyText;
  // `text` as a pattern that matches only itself.
  std::string (*literal)(std::string_view text);
};

struct Dialect {
  SqlDialect id;
  TextPattern textPattern;
  // What a statement written in T-SQL becomes before this engine reads it;
  // null: it is sent as written.
  std::string (*rewrite)(std::string_view sql);
  OdbcForm odbc;
};

// The Dialect named `id`.
const Dialect& DialectOf(SqlDialect id);

// The Dialect of a data source whose DBMS name, as SQLGetInfo(SQL_DBMS_NAME)
// gives it, is `dbmsName`: SQLite for a name that starts with "SQLite" in any
// letter case, otherwise T-SQL, in which the statements are written.
const Dialect& DialectOfDbms(std::string_view dbmsName);

}  // namespace q7
