#include "data/recipient_filter.h"

#include <array>
#include <string>

#include "platform/database/ascii_case.h"
#include "platform/database/dialect.h"
#include "platform/error.h"

namespace q7 {
namespace {

[[noreturn]] void Refuse(const std::string& why) {
  throw Error(errnum::kInvalidArgument, "Invalid recipient filter: " + why);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsOneOf(char c, std::string_view marks) { return marks.find(c) != std::string_view::npos; }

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

// Reads `text` token by token as `lexing` says the engine reads it, and
// refuses the first token that could reach outside the condition.
void CheckTokens(std::string_view text, const Lexing& lexing, StatementRoute route) {
  Depth depth;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    RefuseCommonForms(c, next);
    if (c == '\'') {
      i = SkipDoubledQuote(text, i, c);
    } else if (IsOneOf(c, lexing.nameQuotes)) {
      i = PastQuotedName(text, i, SkipDoubledQuote(text, i, c), route);
    } else if (c == '[') {
      const size_t end = lexing.bracketNameDoubles ? SkipDoubledQuote(text, i, ']') : SkipTo(text, i, ']');
      i = PastQuotedName(text, i, end, route);
    } else if (lexing.blobLiterals && (c == 'x' || c == 'X') && next == '\'') {
      i = SkipTo(text, i + 1, '\'');
    } else if (IsOneOf(c, lexing.parameterMarks)) {
      Refuse("a parameter marker is not allowed");
    } else if (lexing.wordStarts.Has(c)) {
      const size_t start = i;
      do ++i;
      while (i < text.size() && lexing.wordBytes.Has(text[i]));
      CheckWord(text, start, i);
    } else if (lexing.pastNumber && IsDigit(c)) {
      i = lexing.pastNumber(text, i);
    } else if (route == StatementRoute::kOdbc && IsOneOf(c, lexing.odbcEscapeMarks)) {
      Refuse("an ODBC escape is not allowed");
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
  CheckTokens(filter, DialectOf(dialect).lexing, route);
}

}  // namespace q7
