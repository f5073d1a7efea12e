/*
 * Splits a connection text into keyword and value pairs in one pass from left to right.
 * ParseConnectionString finds each keyword and hands the value to a ValueReader, whose final
 * position tells it where the next pair starts. Keywords are trimmed and folded to lower case, so
 * lookups must use lower-case keys.
 */
#include "platform/database/connection_string.h"

#include <algorithm>
#include <string>

#include "platform/database/ado_errors.h"
#include "platform/database/ascii_case.h"

namespace q7 {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Reads one pair's value starting at `pos` (just after the "="), leaving
// `pos` on the ";" that ends the pair or at the end of the text.
class ValueReader {
 public:
  ValueReader(std::string_view text, size_t pos) : text_(text), pos_(pos) {}

  std::string Read(const std::string& keyword) {
    SkipBlanks();
    if (pos_ < text_.size() && (text_[pos_] == '"' || text_[pos_] == '\'')) {
      return ReadQuoted(keyword);
    }
    // Without a further ";" find gives npos, and min turns that into the end of the text.
    const size_t end = std::min(text_.find(';', pos_), text_.size());
    std::string value(Trim(text_.substr(pos_, end - pos_)));
    pos_ = end;
    return value;
  }
  size_t Position() const { return pos_; }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  std::string ReadQuoted(const std::string& keyword) {
    const char quote = text_[pos_++];
    std::string value;
    for (;;) {
      if (pos_ >= text_.size()) throw BadArgumentsError("unclosed quote in the value of " + keyword);
      const char c = text_[pos_++];
      // A doubled quote stands for one quote and a single one ends the value: 'a'';b' reads as
      // a';b, with the ";" kept.
      if (c != quote) {
        value += c;
      } else if (pos_ < text_.size() && text_[pos_] == quote) {
        value += quote;
        ++pos_;
      } else {
        break;
      }
    }
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] != ';') {
      throw BadArgumentsError("text after the quoted value of " + keyword);
    }
    return value;
  }

  std::string_view text_;
  size_t pos_;
};

}  // namespace

ConnectionProperties ParseConnectionString(std::string_view text) {
  ConnectionProperties properties;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t pairEnd = std::min(text.find(';', pos), text.size());
    const size_t equals = text.find('=', pos);
    // An "=" beyond the next ";" belongs to a later pair. Blank pieces, as in ";;" or after a last
    // ";", are skipped.
    if (equals == std::string_view::npos || equals > pairEnd) {
      if (!Trim(text.substr(pos, pairEnd - pos)).empty()) {
        // The stray text stays out of the message, since it may be the end of an unquoted
        // password, as b is in "password=a;b".
        throw BadArgumentsError("a keyword without \"=\"");
      }
      pos = pairEnd + 1;
      continue;
    }
    const std::string keyword = LowerAscii(Trim(text.substr(pos, equals - pos)));
    if (keyword.empty()) throw BadArgumentsError("a value without a keyword");
    ValueReader reader(text, equals + 1);
    std::string value = reader.Read(keyword);
    // emplace does not replace an existing entry, so a repeated keyword is detected here, even in
    // different letter case.
    if (!properties.emplace(keyword, std::move(value)).second) {
      throw BadArgumentsError("the keyword " + keyword + " is given twice");
    }
    pos = reader.Position() + 1;
  }
  return properties;
}

}  // namespace q7
