#pragma once
// The UTF-16 texts the library is handed, read as UTF-8 without a whole UTF-8
// copy: a large mail body goes from the caller's UTF-16 straight into its
// encoded form. The UTF-8 is that of Utf16ToUtf8: a surrogate without its
// partner becomes U+FFFD.
#include <cstddef>
#include <string_view>

namespace q7 {

// The number of UTF-8 bytes of `text`.
std::size_t Utf8Size(std::u16string_view text);

// The UTF-8 form of the Unicode scalar value `code` in `to` (room for 4
// bytes); returns the bytes written.
std::size_t EncodeUtf8(char32_t code, char* to);

// The character that starts at `at` (a pair of surrogates is one) as UTF-8 in
// `to` (room for 4 bytes). Returns the bytes written and advances `at` past
// the character.
std::size_t NextUtf8(std::u16string_view text, std::size_t& at, char* to);

// Hands the UTF-8 form of `text` to `sink(std::string_view)` in pieces of at
// most a few KiB, in order.
template <class Sink>
void ForEachUtf8Piece(std::u16string_view text, Sink&& sink) {
  constexpr std::size_t kPiece = 4096;
  char buffer[kPiece + 4];
  std::size_t filled = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] < 0x80) {
      buffer[filled++] = static_cast<char>(text[at++]);
    } else {
      filled += NextUtf8(text, at, buffer + filled);
    }
    if (filled >= kPiece) {
      sink(std::string_view(buffer, filled));
      filled = 0;
    }
  }
  if (filled > 0) sink(std::string_view(buffer, filled));
}

}  // namespace q7
