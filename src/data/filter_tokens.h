#pragma once
// The tokens of a recipient filter, read the same way for every engine:
// words (ASCII letters, digits and '_', not starting with a digit), numbers
// (digits with an optional fraction), string literals '...' with '' for a
// quote and N'...', and the marks = <> != < > <= >= ( ) , . and -. Spaces,
// tabs and line ends separate tokens. Every other byte is outside the
// grammar: a control character anywhere, a byte beyond ASCII outside a string
// literal (a byte-order mark among them), and in a literal anything that is
// not UTF-8 or is a control character.
#include <string>
#include <string_view>

namespace q7 {

enum class FilterTokenKind { kWord, kNumber, kString, kNationalString, kMark, kEnd };

struct FilterToken {
  FilterTokenKind kind;
  // As the filter spells it; for a string, its value (quotes removed, '' made
  // one quote).
  std::string text;
  // Where the token starts in the filter, in bytes from 0.
  size_t offset;
};

// Reads the tokens of a filter one at a time, so that a fault is found where
// it stands in the text, before any fault behind it.
class FilterTokenReader {
 public:
  explicit FilterTokenReader(std::string_view filter) : filter_(filter) {}
  // The next token; at the end, kEnd (again on every further call). Throws
  // Error 5 naming a byte outside the grammar and its offset.
  FilterToken Next();

 private:
  char Peek(size_t ahead) const;
  FilterToken Run(FilterTokenKind kind, bool (*continues)(char));
  FilterToken Number();
  FilterToken String(FilterTokenKind kind, size_t start);
  FilterToken Mark();

  std::string_view filter_;
  size_t at_ = 0;
};

// `text` as an error description shows it: printable ASCII as it is, every
// other byte as \xHH, at most 40 bytes of it.
std::string ShownToken(std::string_view text);

// Error 5 of a recipient filter: the token `shown` at `offset` and why.
[[noreturn]] void RefuseFilter(std::string_view shown, size_t offset, std::string_view why);

}  // namespace q7
