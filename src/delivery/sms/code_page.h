#pragma once
// Text in the caller's ANSI code page, turned into UTF-8 for the outbox.
#include <iconv.h>

#include <string>
#include <string_view>

namespace q7::sms {

// True when iconv knows `charset` as a source for UTF-8. A name with "/" is no
// code page (iconv would read suffixes such as "//IGNORE" from it).
bool CanConvertToUtf8(const std::string& charset);

// True for the name "UTF-8", in any letter case.
bool IsUtf8Name(const std::string& charset);

// One conversion from a code page to UTF-8, kept open for many texts.
// Not for concurrent use.
class Utf8Decoder {
 public:
  Utf8Decoder() = default;
  ~Utf8Decoder();
  Utf8Decoder(const Utf8Decoder&) = delete;
  Utf8Decoder& operator=(const Utf8Decoder&) = delete;

  // Appends `text`, converted from `charset`, to `out`; every byte that does
  // not start a valid character of `charset` becomes "?". The conversion is
  // opened at the first text and again only when `charset` changes. False,
  // with `out` unchanged, when iconv cannot open it.
  bool AppendUtf8(std::string_view text, const std::string& charset, std::string& out);

  // Closes the conversion.
  void Close();

 private:
  iconv_t descriptor_ = reinterpret_cast<iconv_t>(-1);
  std::string charset_;
};

}  // namespace q7::sms
