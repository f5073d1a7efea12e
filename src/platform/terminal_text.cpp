#include "platform/terminal_text.h"

#include "platform/text_codec.h"

namespace q7 {
namespace {

// What a terminal may act on rather than show: controls move the cursor or
// open escape sequences, bidirectional controls reorder the rest of a line.
bool IsHidden(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::string TerminalText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const Utf8Char c = NextUtf8Char(text, at);
    if (!c.valid || IsHidden(c.code)) {
      shown += '?';
    } else {
      shown.append(text, at, c.length);
    }
    at += c.length;
  }
  return shown;
}

size_t TerminalWidth(std::string_view shown) {
  size_t width = 0;
  for (size_t at = 0; at < shown.size();) {
    const Utf8Char c = NextUtf8Char(shown, at);
    width += c.valid && IsWide(c.code) ? 2 : 1;
    at += c.length;
  }
  return width;
}

}  // namespace q7
