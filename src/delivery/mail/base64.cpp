#include "delivery/mail/base64.h"

#include <cstdint>

namespace q7 {

std::string Base64(std::string_view data) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < data.size(); i += 3) {
    std::size_t left = data.size() - i;
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << 16;
    if (left > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(data[i + 1])) << 8;
    if (left > 2) group |= static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[(group >> 18) & 0x3F];
    out += kAlphabet[(group >> 12) & 0x3F];
    out += left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    out += left > 2 ? kAlphabet[group & 0x3F] : '=';
  }
  return out;
}

std::string Base64Lines(std::string_view data, std::size_t line_length) {
  std::string encoded = Base64(data);
  std::string out;
  out.reserve(encoded.size() + encoded.size() / line_length * 2 + 2);
  for (std::size_t i = 0; i < encoded.size(); i += line_length) {
    out.append(encoded, i, line_length);
    out += "\r\n";
  }
  return out;
}

}  // namespace q7
