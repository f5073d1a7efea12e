/*
 * Cuts incoming bytes into groups of 57 and encodes each as one line, holding an incomplete group
 * in pending_ until more bytes or Finish arrive.
 */
#include "delivery/mail/base64.h"

#include <algorithm>
#include <cstring>

namespace q7 {
namespace {

constexpr std::size_t kLineLength = 78;  // 76 characters and CRLF

}  // namespace

void Base64Body::WriteLine(const char* bytes, std::size_t count) {
  char line[80];
  std::size_t length = Base64Encode(reinterpret_cast<const unsigned char*>(bytes), count, line);
  line[length++] = '\r';
  line[length++] = '\n';
  out_.append(line, length);
}

// With 20 bytes pending, 100 more first complete a line with 37, then give one whole line directly
// and leave 6 pending.
void Base64Body::Append(std::string_view bytes) {
  if (pending_size_ > 0) {
    std::size_t take = std::min(bytes.size(), kBytesPerLine - pending_size_);
    std::memcpy(pending_ + pending_size_, bytes.data(), take);
    pending_size_ += take;
    bytes.remove_prefix(take);
    if (pending_size_ < kBytesPerLine) return;
    WriteLine(pending_, kBytesPerLine);
    pending_size_ = 0;
  }
  // Whole lines go straight into the buffer the caller reserved.
  std::size_t lines = bytes.size() / kBytesPerLine;
  if (lines > 0) {
    std::size_t start = out_.size();
    // Grown once before the loop, so `to` stays valid while the lines are written.
    out_.resize(start + lines * kLineLength);
    char* to = out_.data() + start;
    for (std::size_t i = 0; i < lines; ++i) {
      to += Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), kBytesPerLine, to);
      *to++ = '\r';
      *to++ = '\n';
      bytes.remove_prefix(kBytesPerLine);
    }
  }
  std::memcpy(pending_, bytes.data(), bytes.size());
  pending_size_ = bytes.size();
}

void Base64Body::Finish() {
  if (pending_size_ > 0) WriteLine(pending_, pending_size_);
  pending_size_ = 0;
}

// 100 bytes take 2 lines: 136 characters with padding plus 4 for the line ends, 140 in all.
std::size_t Base64Body::EncodedSize(std::size_t data_size) {
  std::size_t lines = (data_size + kBytesPerLine - 1) / kBytesPerLine;
  return (data_size + 2) / 3 * 4 + lines * 2;
}

}  // namespace q7
