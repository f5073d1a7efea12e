#include "delivery/mail/base64.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace q7 {
namespace {

constexpr std::size_t kLineLength = 78;  // 76 characters and CRLF
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value: three bytes are two lookups and
// two 2-byte copies instead of four shifts, masks and lookups.
struct PairTable {
  char pairs[4096][2];
  constexpr PairTable() : pairs() {
    for (std::size_t value = 0; value < 4096; ++value) {
      pairs[value][0] = kAlphabet[value >> 6];
      pairs[value][1] = kAlphabet[value & 0x3F];
    }
  }
};

constexpr PairTable kPairs;

// Encodes `count` bytes (padded when not a multiple of 3) to `to`; returns
// the characters written.
std::size_t Encode(const unsigned char* from, std::size_t count, char* to) {
  char* start = to;
  std::size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    const uint32_t group = (uint32_t{from[i]} << 16) | (uint32_t{from[i + 1]} << 8) | from[i + 2];
    std::memcpy(to, kPairs.pairs[group >> 12], 2);
    std::memcpy(to + 2, kPairs.pairs[group & 0xFFF], 2);
    to += 4;
  }
  std::size_t left = count - i;
  if (left > 0) {
    uint32_t group = uint32_t{from[i]} << 16;
    if (left > 1) group |= uint32_t{from[i + 1]} << 8;
    *to++ = kAlphabet[(group >> 18) & 0x3F];
    *to++ = kAlphabet[(group >> 12) & 0x3F];
    *to++ = left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    *to++ = '=';
  }
  return static_cast<std::size_t>(to - start);
}

}  // namespace

std::string Base64(std::string_view data) {
  std::string out((data.size() + 2) / 3 * 4, '\0');
  Encode(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data());
  return out;
}

void Base64Body::WriteLine(const char* bytes, std::size_t count) {
  char line[80];
  std::size_t length = Encode(reinterpret_cast<const unsigned char*>(bytes), count, line);
  line[length++] = '\r';
  line[length++] = '\n';
  out_.append(line, length);
}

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
    out_.resize(start + lines * kLineLength);
    char* to = out_.data() + start;
    for (std::size_t i = 0; i < lines; ++i) {
      to += Encode(reinterpret_cast<const unsigned char*>(bytes.data()), kBytesPerLine, to);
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

std::size_t Base64Body::EncodedSize(std::size_t data_size) {
  std::size_t lines = (data_size + kBytesPerLine - 1) / kBytesPerLine;
  return (data_size + 2) / 3 * 4 + lines * 2;
}

}  // namespace q7
