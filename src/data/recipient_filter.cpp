#include "data/recipient_filter.h"

#include <string>

#include "platform/error.h"

namespace q7 {
namespace {

[[noreturn]] void Refuse(const std::string& why) {
  throw Error(errnum::kInvalidArgument, "Invalid recipient filter: " + why);
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// SQLite takes '_', '$' and every byte of a multi-byte UTF-8 character as part
// of a name, so a look-alike quote such as U+2019 is a letter to it.
bool IsSqliteNameByte(char c) {
  return IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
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
// blobs (which end at the next quote, with no doubling), names that run on
// over letters, digits, '_', '$' and non-ASCII bytes, and parameters that
// start with '?', ':', '@', '#' or '$' (a '$' name may swallow a parenthesised
// suffix, so none is let through).
void CheckSqlite(std::string_view text) {
  Depth depth;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    RefuseCommonForms(c, next);
    if (c == '\'' || c == '"' || c == '`') {
      i = SkipDoubledQuote(text, i, c);
    } else if (c == '[') {
      i = SkipTo(text, i, ']');
    } else if ((c == 'x' || c == 'X') && next == '\'') {
      i = SkipTo(text, i + 1, '\'');
    } else if (c == '?' || c == ':' || c == '@' || c == '#' || c == '$') {
      Refuse("a parameter marker is not allowed");
    } else if (IsSqliteNameByte(c)) {
      while (i < text.size() && IsSqliteNameByte(text[i])) ++i;
    } else {
      depth.Punctuation(c);
      ++i;
    }
  }
  depth.End();
}

// SQL Server's: '...' and N'...' strings, "..." names (or strings, with
// QUOTED_IDENTIFIER off: the same extent), [...] names with ]] for ], and the
// ODBC layer's '?' markers and {...} escapes, which a condition never needs.
void CheckTransactSql(std::string_view text) {
  Depth depth;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    RefuseCommonForms(c, next);
    if (c == '\'' || c == '"') {
      i = SkipDoubledQuote(text, i, c);
    } else if (c == '[') {
      i = SkipDoubledQuote(text, i, ']');
    } else if (c == '?') {
      Refuse("a parameter marker is not allowed");
    } else if (c == '{' || c == '}') {
      Refuse("an ODBC escape is not allowed");
    } else {
      depth.Punctuation(c);
      ++i;
    }
  }
  depth.End();
}

}  // namespace

void CheckRecipientFilter(std::string_view filter, SqlDialect dialect) {
  // Both engines end a text at a NUL, wherever it stands.
  if (filter.find('\0') != std::string_view::npos) Refuse("a NUL character is not allowed");
  if (dialect == SqlDialect::kTransactSql) {
    CheckTransactSql(filter);
  } else {
    CheckSqlite(filter);
  }
}

}  // namespace q7
