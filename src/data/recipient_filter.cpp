#include "data/recipient_filter.h"

#include "platform/error.h"

namespace q7 {
namespace {

[[noreturn]] void Refuse(const std::string& why) {
  throw Error(errnum::kInvalidArgument, "Invalid recipient filter: " + why);
}

// The index just past the literal that opens at `start` with `quote`, where a
// doubled closing character stands for itself.
size_t SkipQuoted(const std::string& text, size_t start, char close) {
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

}  // namespace

void CheckRecipientFilter(const std::string& filter) {
  int depth = 0;
  for (size_t i = 0; i < filter.size();) {
    const char c = filter[i];
    const char next = i + 1 < filter.size() ? filter[i + 1] : '\0';
    if (c == '\'') {
      i = SkipQuoted(filter, i, '\'');
      continue;
    }
    if (c == '"') {
      i = SkipQuoted(filter, i, '"');
      continue;
    }
    if (c == '[') {
      i = SkipQuoted(filter, i, ']');
      continue;
    }
    if (c == ';') Refuse("a statement separator is not allowed");
    if ((c == '-' && next == '-') || (c == '/' && next == '*')) {
      Refuse("a comment is not allowed");
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) Refuse("a closing parenthesis has no opening one");
    ++i;
  }
  if (depth != 0) Refuse("an opening parenthesis is not closed");
}

}  // namespace q7
