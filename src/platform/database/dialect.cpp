#include "platform/database/dialect.h"

#include "platform/database/ascii_case.h"
#include "platform/database/tsql_rewrite.h"

namespace q7 {
namespace {

// GLOB's wildcards are '*', '?' and '[...]'; a bracket of one wildcard stands
// for that character.
std::string GlobLiteral(std::string_view text) {
  std::string pattern;
  for (char c : text) {
    if (c == '*' || c == '?' || c == '[') {
      pattern.append(1, '[').append(1, c).append(1, ']');
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// LIKE's wildcards are '%' and '_', and SQL Server's also '[...]'; each is
// taken literally behind the escape character '\\'.
std::string LikeLiteral(std::string_view text) {
  std::string pattern;
  for (char c : text) {
    if (c == '%' || c == '_' || c == '[' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// SQLite reads the statements rewritten from T-SQL. Its ODBC driver has no
// wide calls, keeps SQLite's loose column types and reports SQLite's result
// codes.
constexpr Dialect kSqlite{
    .id = SqlDialect::kSqlite,
    .textPattern = {.op = "GLOB", .escape = "", .anyText = '*', .literal = GlobLiteral},
    .rewrite = RewriteTsql,
    .odbc = {.wideText = false,
             .datesAsText = true,
             .storedBytes = true,
             .sqliteResultCodes = true,
             .catalogIsFile = true,
             .cancelAtTimeout = true},
};

// SQL Server's Transact-SQL, in which the statements are written.
constexpr Dialect kTransactSql{
    .id = SqlDialect::kTransactSql,
    .textPattern = {.op = "LIKE", .escape = " ESCAPE '\\'", .anyText = '%', .literal = LikeLiteral},
    .rewrite = nullptr,
    .odbc = {.wideText = true,
             .datesAsText = false,
             .storedBytes = false,
             .sqliteResultCodes = false,
             .catalogIsFile = false,
             .cancelAtTimeout = false},
};

}  // namespace

const Dialect& DialectOf(SqlDialect id) { return id == SqlDialect::kSqlite ? kSqlite : kTransactSql; }

const Dialect& DialectOfDbms(std::string_view dbmsName) {
  return EqualsIgnoringAsciiCase(dbmsName.substr(0, 6), "SQLite") ? kSqlite : kTransactSql;
}

}  // namespace q7
