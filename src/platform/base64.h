#pragma once
// Base64 (RFC 4648, standard alphabet, "=" padding).
#include <cstddef>
#include <string>
#include <string_view>

namespace q7 {

// `data` in base64, on one line.
std::string Base64(std::string_view data);

// Encodes `count` bytes (padded when not a multiple of 3) to `to`, which has
// room for (count + 2) / 3 * 4 characters; returns the characters written.
std::size_t Base64Encode(const unsigned char* from, std::size_t count, char* to);

}  // namespace q7
