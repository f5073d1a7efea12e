#include "data/recipient_filter.h"

#include <array>
#include <string>

#include "platform/database/ascii_case.h"
#include "platform/error.h"

namespace q7 {
namespace {

[[noreturn]] void Refuse(const std::string& why) {
  throw Error(errnum::kInvalidArgument, "Invalid recipient filter: " + why);
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAsciiBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// SQLite takes '_', '$' and every byte of a multi-byte UTF-8 character as part
// of a name, so a look-alike quote such as U+2019 is a letter to it.
bool IsSqliteNameByte(char c) {
  return IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// SQL Server's names and variables start with a letter, '_', '@' or '#'.
// Letters beyond ASCII end a word here: a word is then read shorter than the
// server may read it, which can only refuse more.
bool IsTransactSqlWordStart(char c) { return IsAsciiLetter(c) || c == '_' || c == '@' || c == '#'; }
bool IsTransactSqlWordByte(char c) { return IsTransactSqlWordStart(c) || IsDigit(c) || c == '$'; }

// A filter is a condition on the row `a`: every way of reading another table
// from a condition starts with one of these words, or with an IN whose right
// side is a name (a table, or a table-valued function such as json_each).
void CheckWord(std::string_view text, size_t start, size_t end) {
  const std::string_view word = text.substr(start, end - start);
  static constexpr std::array<std::string_view, 3> kSubqueryWords = {"SELECT", "WITH", "VALUES"};
  for (std::string_view refused : kSubqueryWords) {
    if (EqualsIgnoringAsciiCase(word, refused)) {
      Refuse("the word " + std::string(refused) +
             " is not allowed (a filter is a condition on the user row)");
    }
  }
  if (!EqualsIgnoringAsciiCase(word, "IN")) return;
  while (end < text.size() && IsAsciiBlank(text[end])) ++end;
  if (end == text.size() || text[end] != '(') Refuse("IN must be followed by a list in parentheses");
}

// The index just past the literal or quoted name that opens at `start`, where
// a doubled `close` stands for itself.
size_t SkipDoubledQuote(std::string_view text, size_t start, char close) {
  for (size_t i = start + 1; i < text.size(); ++i) {
    if (text[i] != close) continue;
    if (i + 1 < text.size() && text[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  Refuse("a quoted text is not closed");
}

// The index just past the first `close` after `start`, for forms that have no
// escape for it.
size_t SkipTo(std::string_view text, size_t start, char close) {
  const size_t end = text.find(close, start + 1);
  if (end == std::string_view::npos) Refuse("a quoted text is not closed");
  return end + 1;
}

// The index just past the quoted name that opens at `start` and ends before
// `end`. An ODBC driver's escape scan knows string literals, not the engine's
// quoted names, so on that route a `{` in a name is refused too.
size_t PastQuotedName(std::string_view text, size_t start, size_t end, StatementRoute route) {
  if (route == StatementRoute::kOdbc && text.substr(start, end - start).find('{') != std::string_view::npos) {
    Refuse("an ODBC escape is not allowed");
  }
  return end;
}

// Counts the parentheses of the tokens that are not literals or names.
class Depth {
 public:
  void Punctuation(char c) {
    if (c == ';') Refuse("a statement separator is not allowed");
    if (c == '(') ++depth_;
    if (c == ')' && --depth_ < 0) Refuse("a closing parenthesis has no opening one");
  }
  void End() const {
    if (depth_ != 0) Refuse("an opening parenthesis is not closed");
  }

 private:
  long depth_ = 0;
};

void RefuseCommonForms(char c, char next) {
  if ((c == '-' && next == '-') || (c == '/' && next == '*')) Refuse("a comment is not allowed");
}

// SQLite's tokenizer: '...' strings, "...", `...` and [...] names, X'...'
// blobs (which end at the next quote, with no doubling), names and numbers
// that run on over letters, digits, '_', '$' and non-ASCII bytes (a number
// followed by a letter is no token SQLite accepts), and parameters that start
// with '?', ':', '@', '#' or '$' (a '$' name may swallow a parenthesised
// suffix, so none is let through).
void CheckSqlite(std::string_view text, StatementRoute route) {
  Depth depth;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    RefuseCommonForms(c, next);
    if (c == '\'') {
      i = SkipDoubledQuote(text, i, c);
    } else if (c == '"' || c == '`') {
      i = PastQuotedName(text, i, SkipDoubledQuote(text, i, c), route);
    } else if (c == '[') {
      i = PastQuotedName(text, i, SkipTo(text, i, ']'), route);
    } else if ((c == 'x' || c == 'X') && next == '\'') {
      i = SkipTo(text, i + 1, '\'');
    } else if (c == '?' || c == ':' || c == '@' || c == '#' || c == '$') {
      Refuse("a parameter marker is not allowed");
    } else if (IsSqliteNameByte(c)) {
      const size_t start = i;
      while (i < text.size() && IsSqliteNameByte(text[i])) ++i;
      CheckWord(text, start, i);
    } else if (c == '{' && route == StatementRoute::kOdbc) {
      Refuse("an ODBC escape is not allowed");
    } else {
      depth.Punctuation(c);
      ++i;
    }
  }
  depth.End();
}

// The index just past the number at `start`. SQL Server ends a number where a
// letter begins (`1select` is 1 and SELECT), so only what a number may hold is
// taken: 0x and hexadecimal digits, or digits and '.' with an exponent mark
// (taken even without digits after it, which again can only refuse more).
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

// SQL Server's: '...' and N'...' strings, "..." names (or strings, with
// QUOTED_IDENTIFIER off: the same extent), [...] names with ]] for ], names
// and variables, numbers, and the ODBC layer's '?' markers and {...} escapes,
// which a condition never needs.
void CheckTransactSql(std::string_view text, StatementRoute route) {
  Depth depth;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    RefuseCommonForms(c, next);
    if (c == '\'') {
      i = SkipDoubledQuote(text, i, c);
    } else if (c == '"') {
      i = PastQuotedName(text, i, SkipDoubledQuote(text, i, c), route);
    } else if (c == '[') {
      i = PastQuotedName(text, i, SkipDoubledQuote(text, i, ']'), route);
    } else if (c == '?') {
      Refuse("a parameter marker is not allowed");
    } else if (c == '{' || c == '}') {
      Refuse("an ODBC escape is not allowed");
    } else if (IsTransactSqlWordStart(c)) {
      const size_t start = i;
      while (i < text.size() && IsTransactSqlWordByte(text[i])) ++i;
      CheckWord(text, start, i);
    } else if (IsDigit(c)) {
      i = PastTransactSqlNumber(text, i);
    } else {
      depth.Punctuation(c);
      ++i;
    }
  }
  depth.End();
}

}  // namespace

void CheckRecipientFilter(std::string_view filter, SqlDialect dialect, StatementRoute route) {
  // Both engines end a text at a NUL, wherever it stands.
  if (filter.find('\0') != std::string_view::npos) Refuse("a NUL character is not allowed");
  if (dialect == SqlDialect::kTransactSql) {
    CheckTransactSql(filter, route);
  } else {
    CheckSqlite(filter, route);
  }
}

}  // namespace q7
