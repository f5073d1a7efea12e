/*
 * Turns bytes into base64 text: Base64 sizes the string, and Base64Encode fills it, whole groups
 * of three bytes through a table built at compile time, then a padded tail of one or two.
 */
#include "platform/base64.h"

#include <cstdint>
#include <cstring>

namespace q7 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value: three bytes are two lookups and
// two 2-byte copies instead of four shifts, masks and lookups.
struct PairTable {
  char pairs[4096][2];
  constexpr PairTable() : pairs() {
    for (std::size_t value = 0; value < 4096; ++value) {
      // Value 0x4D6 splits into 19 and 22, so its pair is "TW".
      pairs[value][0] = kAlphabet[value >> 6];
      pairs[value][1] = kAlphabet[value & 0x3F];
    }
  }
};

constexpr PairTable kPairs;

}  // namespace

std::size_t Base64Encode(const unsigned char* from, std::size_t count, char* to) {
  char* start = to;
  std::size_t i = 0;
  // Written as a sum because `count - 3` would wrap round for fewer than three bytes.
  for (; i + 3 <= count; i += 3) {
    const uint32_t group = (uint32_t{from[i]} << 16) | (uint32_t{from[i + 1]} << 8) | from[i + 2];
    std::memcpy(to, kPairs.pairs[group >> 12], 2);
    std::memcpy(to + 2, kPairs.pairs[group & 0xFFF], 2);
    to += 4;
  }
  std::size_t left = count - i;
  if (left > 0) {
    // Missing bytes count as zero bits: the single byte "M" gives 19 and 16, hence "TQ==".
    uint32_t group = uint32_t{from[i]} << 16;
    if (left > 1) group |= uint32_t{from[i + 1]} << 8;
    *to++ = kAlphabet[(group >> 18) & 0x3F];
    *to++ = kAlphabet[(group >> 12) & 0x3F];
    *to++ = left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    *to++ = '=';
  }
  return static_cast<std::size_t>(to - start);
}

std::string Base64(std::string_view data) {
  // Rounds up to whole groups, exactly what the encoder writes: 4 bytes take 8 characters.
  std::string out((data.size() + 2) / 3 * 4, '\0');
  Base64Encode(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data());
  return out;
}

}  // namespace q7
