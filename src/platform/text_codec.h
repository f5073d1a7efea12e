#pragma once
// Conversions between the system's UTF-8 text and the other encodings it meets:
// the ANSI code page of the SMS library and the regional settings, and the
// UTF-16 strings of the mail library.
//
// None of them fails on bad text: a character that the target cannot hold and
// every byte that is not valid in the source become a replacement, so a
// conversion always yields something to send. Safe to call from any thread.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace q7 {

// UTF-8 text in the code page `codePage` (an iconv name such as "UTF-8",
// "GBK", "CP936", "ISO-8859-1"). A character that the code page cannot hold
// and each byte of `utf8` that is not valid UTF-8 become "?". Throws Error 5
// naming the code page when the system knows no code page of that name.
std::string EncodeText(std::string_view utf8, std::string_view codePage);
// Bytes in `codePage` as UTF-8 text; each byte that is not valid in the code
// page becomes "?". Throws Error 5 for an unknown code page, as above.
std::string DecodeText(std::string_view bytes, std::string_view codePage);

// EncodeText for many texts into one code page, with the conversion opened
// once: Encode gives the same bytes as EncodeText. Not for concurrent use.
class CodePageEncoder {
 public:
  // Throws Error 5 naming the code page, as EncodeText does.
  explicit CodePageEncoder(std::string_view codePage);
  ~CodePageEncoder();
  CodePageEncoder(const CodePageEncoder&) = delete;
  CodePageEncoder& operator=(const CodePageEncoder&) = delete;

  std::string Encode(std::string_view utf8);
  // True when Encode would give `utf8` back unchanged: valid UTF-8 for the
  // code page UTF-8. A caller can then pass the text on as it is.
  bool KeepsUnchanged(std::string_view utf8) const;
  // True for the code page UTF-8: Encode then only replaces invalid bytes, and
  // a receiver that does the same itself may take the text as it is.
  bool PassesUtf8Through() const { return !conversion_; }

 private:
  class Conversion;
  std::unique_ptr<Conversion> conversion_;  // none for UTF-8, which needs only the check
};

// UTF-8 to UTF-16 and back. Bytes that are not valid UTF-8, and unpaired
// surrogates, become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The text with every byte that is not part of a valid UTF-8 sequence
// replaced by U+FFFD: for texts from outside (an engine's message quoting a
// damaged schema) on their way to a terminal or an XML document.
std::string ValidUtf8(std::string_view text);

// One step through UTF-8 text: the code point that starts at `pos` and the
// bytes it takes. An invalid sequence (a stray continuation byte, an overlong
// form, a surrogate, a value past U+10FFFF, a truncated tail) is reported as
// not valid with a length of one byte, so that a caller replaces byte by byte.
struct Utf8Char {
  char32_t code = 0;
  size_t length = 1;
  bool valid = false;
};
Utf8Char NextUtf8Char(std::string_view text, size_t pos);

// True when `text` is valid UTF-8 throughout (ValidUtf8 would keep it).
bool IsValidUtf8(std::string_view text);

// Appends the UTF-8 form of `code` (which must be a Unicode scalar value).
void AppendUtf8(std::string& out, char32_t code);

}  // namespace q7
