/*
 * Decodes UTF-16 one character at a time and writes it as UTF-8. The measuring and the writing
 * functions both go through NextCodePoint and Utf8Length, so the size reported for a text equals
 * the bytes later written for it. A caller walks a text by passing the same `at` again and again.
 */
#include "delivery/mail/utf16_pieces.h"

namespace q7 {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Needs `at` below the text's size. A pair moves `at` by two: D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600. A high surrogate without its partner moves it by one, so the unit after
// it is still read.
char32_t NextCodePoint(std::u16string_view text, std::size_t& at) {
  const char32_t unit = text[at++];
  if (IsHighSurrogate(unit) && at < text.size() && IsLowSurrogate(text[at])) {
    return 0x10000 + ((unit - 0xD800) << 10) + (text[at++] - 0xDC00);
  }
  return IsHighSurrogate(unit) || IsLowSurrogate(unit) ? kReplacementCharacter : unit;
}

std::size_t Utf8Length(char32_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

}  // namespace

std::size_t NextUtf8(std::u16string_view text, std::size_t& at, char* to) {
  return EncodeUtf8(NextCodePoint(text, at), to);
}

std::size_t EncodeUtf8(char32_t code, char* to) {
  const std::size_t length = Utf8Length(code);
  if (length == 1) {
    to[0] = static_cast<char>(code);
  } else if (length == 2) {
    to[0] = static_cast<char>(0xC0 | (code >> 6));
    to[1] = static_cast<char>(0x80 | (code & 0x3F));
  } else if (length == 3) {
    to[0] = static_cast<char>(0xE0 | (code >> 12));
    to[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    to[2] = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    to[0] = static_cast<char>(0xF0 | (code >> 18));
    to[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    to[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    to[3] = static_cast<char>(0x80 | (code & 0x3F));
  }
  return length;
}

std::size_t Utf8Size(std::u16string_view text) {
  std::size_t size = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] < 0x80) {
      ++size;
      ++at;
    } else {
      size += Utf8Length(NextCodePoint(text, at));
    }
  }
  return size;
}

}  // namespace q7
