#include "platform/database/dialect.h"

#include "platform/database/ascii_case.h"
#include "platform/database/tsql_rewrite.h"

namespace q7 {
namespace {

constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// SQLite takes '_', '$' and every byte of a multi-byte UTF-8 character as part
// of a name, so a look-alike quote such as U+2019 is a letter to it. Names and
// numbers run on over the same bytes (a number followed by a letter is no
// token SQLite accepts).
constexpr bool IsSqliteNameByte(char c) {
  return IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// SQL Server's names and variables start with a letter, '_', '@' or '#'.
// Letters beyond ASCII end a word here: a word is then read shorter than the
// server may read it, which can only refuse more.
constexpr bool IsTransactSqlWordStart(char c) {
  return IsAsciiLetter(c) || c == '_' || c == '@' || c == '#';
}
constexpr bool IsTransactSqlWordByte(char c) { return IsTransactSqlWordStart(c) || IsDigit(c) || c == '$'; }

// SQL Server ends a number where a letter begins (`1select` is 1 and SELECT),
// so only what a number may hold is taken: 0x and hexadecimal digits, or
// digits and '.' with an exponent mark (taken even without digits after it,
// which again can only refuse more).
size_t PastTransactSqlNumber(std::string_view text, size_t start) {
  size_t i = start;
  if (text.substr(i, 2) == "0x" || text.substr(i, 2) == "0X") {
    for (i += 2; i < text.size() && IsHexDigit(text[i]);) ++i;
    return i;
  }
  while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) ++i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    // A sign counts only before a digit: "1e--" is 1e and a comment.
    if (i + 1 < text.size() && (text[i] == '+' || text[i] == '-') && IsDigit(text[i + 1])) ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  return i;
}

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

// SQLite's tokenizer: "...", `...` and [...] names (the last with no escape),
// X'...' blobs, and parameters that start with '?', ':', '@', '#' or '$' (a
// '$' name may swallow a parenthesised suffix, so none is let through). Its
// ODBC driver has no wide calls, keeps SQLite's loose column types and reports
// SQLite's result codes.
constexpr Dialect kSqlite{
    .id = SqlDialect::kSqlite,
    .lexing = {.nameQuotes = "\"`",
               .bracketNameDoubles = false,
               .blobLiterals = true,
               .parameterMarks = "?:@#$",
               .odbcEscapeMarks = "{",
               .wordStarts = ByteSet(IsSqliteNameByte),
               .wordBytes = ByteSet(IsSqliteNameByte),
               .pastNumber = nullptr},
    .textPattern = {.op = "GLOB", .escape = "", .anyText = '*', .literal = GlobLiteral},
    .rewrite = RewriteTsql,
    .odbc = {.wideText = false,
             .datesAsText = true,
             .storedBytes = true,
             .sqliteResultCodes = true,
             .catalogIsFile = true,
             .cancelAtTimeout = true},
};

// SQL Server's: N'...' strings (N is a word, then a string), "..." names (or
// strings, with QUOTED_IDENTIFIER off: the same extent), [...] names with ]]
// for ], names and variables, numbers, and the ODBC layer's '?' markers and
// {...} escapes, which a condition never needs. Statements are written in it.
constexpr Dialect kTransactSql{
    .id = SqlDialect::kTransactSql,
    .lexing = {.nameQuotes = "\"",
               .bracketNameDoubles = true,
               .blobLiterals = false,
               .parameterMarks = "?",
               .odbcEscapeMarks = "{}",
               .wordStarts = ByteSet(IsTransactSqlWordStart),
               .wordBytes = ByteSet(IsTransactSqlWordByte),
               .pastNumber = PastTransactSqlNumber},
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
