#pragma once
// Base64 message bodies; header words use Base64 from platform/base64.h.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base64.h"

namespace q7 {

// A MIME body in base64, written straight into `out` as the bytes arrive:
// lines of 76 characters (the last one shorter), each ended by CRLF. Empty
// data gives an empty text. Bytes handed over in any number of pieces give
// the same text as all of them at once.
class Base64Body {
 public:
  static constexpr std::size_t kBytesPerLine = 57;  // 76 characters

  explicit Base64Body(std::string& out) : out_(out) {}
  Base64Body(const Base64Body&) = delete;
  Base64Body& operator=(const Base64Body&) = delete;

  void Append(std::string_view bytes);
  // Writes the last, shorter line. Nothing may be appended afterwards.
  void Finish();

  // The number of characters that `data_size` bytes take, line ends included.
  static std::size_t EncodedSize(std::size_t data_size);

 private:
  void WriteLine(const char* bytes, std::size_t count);

  std::string& out_;
  char pending_[kBytesPerLine];
  std::size_t pending_size_ = 0;
};

}  // namespace q7
