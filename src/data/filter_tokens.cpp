/*
 * Cuts a filter into tokens in one pass from left to right, where the first byte of a token picks
 * the routine that takes the rest. The routines share one moving position, at_: each starts there
 * and leaves it just past what it took, so the order of the tests in Next decides how a byte is
 * read. A fault leaves as an exception through RefuseFilter, with the offending bytes first made
 * printable by ShownToken.
 */
#include "data/filter_tokens.h"

#include <array>

#include "platform/error.h"

namespace q7 {
namespace {

constexpr size_t kLongestShown = 40;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordByte(char c) { return IsAsciiLetter(c) || IsDigit(c) || c == '_'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

[[noreturn]] void RefuseByte(std::string_view filter, size_t offset) {
  RefuseFilter(ShownToken(filter.substr(offset, 1)), offset, "a character outside the filter grammar");
}

// The length of the UTF-8 character at `at` in a literal, or 0 when the bytes
// there are no character a literal may hold (not UTF-8: overlong, a
// surrogate, beyond U+10FFFF; or a control character, C1 included).
size_t LiteralCharacterLength(std::string_view text, size_t at) {
  const unsigned char lead = Byte(text[at]);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7f ? 1 : 0;
  size_t length = 0;
  uint32_t code = 0;
  // 0xc0 and 0xc1 could only begin overlong forms, and leads above 0xf4 only codes beyond
  // U+10FFFF, so none of them gets a length.
  if (lead >= 0xc2 && lead <= 0xdf) length = 2, code = lead & 0x1f;
  else if (lead >= 0xe0 && lead <= 0xef) length = 3, code = lead & 0x0f;
  else if (lead >= 0xf0 && lead <= 0xf4) length = 4, code = lead & 0x07;
  else return 0;
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = Byte(text[at + i]);
    if ((next & 0xc0) != 0x80) return 0;
    // Each further byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    code = (code << 6) | (next & 0x3f);
  }
  // Indexed by length, 2 to 4 here: E0 80 80 decodes to 0, below the 0x800 that three bytes need.
  static constexpr std::array<uint32_t, 5> kLeast{0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  if (code >= 0x80 && code <= 0x9f) return 0;
  return length;
}

}  // namespace

FilterToken FilterTokenReader::Next() {
  while (at_ < filter_.size() && IsBlank(filter_[at_])) ++at_;
  if (at_ == filter_.size()) return {FilterTokenKind::kEnd, "", filter_.size()};
  const size_t start = at_;
  const char c = filter_[at_];
  // Tested before the word rule, which would take the N as a word of its own and leave a plain
  // string behind it.
  if ((c == 'N' || c == 'n') && Peek(1) == '\'') {
    ++at_;
    return String(FilterTokenKind::kNationalString, start);
  }
  if (c == '\'') return String(FilterTokenKind::kString, start);
  if (IsAsciiLetter(c) || c == '_') return Run(FilterTokenKind::kWord, IsWordByte);
  if (IsDigit(c)) return Number();
  return Mark();
}

// Past the end it gives a NUL, which equals no character the callers look for, so they need no
// bounds check of their own.
char FilterTokenReader::Peek(size_t ahead) const {
  return at_ + ahead < filter_.size() ? filter_[at_ + ahead] : '\0';
}

FilterToken FilterTokenReader::Run(FilterTokenKind kind, bool (*continues)(char)) {
  const size_t start = at_;
  while (at_ < filter_.size() && continues(filter_[at_])) ++at_;
  return {kind, std::string(filter_.substr(start, at_ - start)), start};
}

FilterToken FilterTokenReader::Number() {
  const size_t start = at_;
  Run(FilterTokenKind::kNumber, IsDigit);
  // The dot joins the number only when a digit follows: 1.5 is one token, while 1. is the number 1
  // and then a mark.
  if (Peek(0) == '.' && IsDigit(Peek(1))) {
    ++at_;
    Run(FilterTokenKind::kNumber, IsDigit);
  }
  return {FilterTokenKind::kNumber, std::string(filter_.substr(start, at_ - start)), start};
}

// The literal whose quote is at `at_`; `start` is where its token starts.
FilterToken FilterTokenReader::String(FilterTokenKind kind, size_t start) {
  std::string value;
  for (++at_; at_ < filter_.size();) {
    if (filter_[at_] == '\'') {
      // In 'a''b' the first inner quote has another behind it and adds one quote to the value; the
      // last has none and closes the literal.
      if (Peek(1) != '\'') {
        ++at_;
        return {kind, std::move(value), start};
      }
      value += '\'';
      at_ += 2;
      continue;
    }
    const size_t length = LiteralCharacterLength(filter_, at_);
    if (length == 0) RefuseByte(filter_, at_);
    value.append(filter_.substr(at_, length));
    at_ += length;
  }
  RefuseFilter(ShownToken(filter_.substr(start, 1 + (kind == FilterTokenKind::kNationalString))), start,
               "a string literal that is not closed");
}

FilterToken FilterTokenReader::Mark() {
  const size_t start = at_;
  const std::string_view two = filter_.substr(at_, 2);
  // Two-byte marks go first, or <= would come out as < and then =.
  for (std::string_view mark : {"<>", "!=", "<=", ">="}) {
    if (two == mark) {
      at_ += 2;
      return {FilterTokenKind::kMark, std::string(mark), start};
    }
  }
  const char c = filter_[at_];
  if (std::string_view("=<>(),.-").find(c) == std::string_view::npos) RefuseByte(filter_, at_);
  ++at_;
  return {FilterTokenKind::kMark, std::string(1, c), start};
}


std::string ShownToken(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  // The limit counts bytes of the input, so 40 bytes beyond ASCII show as 160 characters.
  for (char c : text.substr(0, kLongestShown)) {
    if (Byte(c) >= 0x20 && Byte(c) < 0x7f) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[Byte(c) >> 4];
      shown += kHex[Byte(c) & 0xf];
    }
  }
  if (text.size() > kLongestShown) shown += "...";
  return shown;
}

void RefuseFilter(std::string_view shown, size_t offset, std::string_view why) {
  throw Error(errnum::kInvalidArgument, "Invalid recipient filter: \"" + std::string(shown) +
                                            "\" at offset " + std::to_string(offset) + ": " +
                                            std::string(why));
}

}  // namespace q7
