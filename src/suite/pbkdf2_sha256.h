#pragma once
// PBKDF2-HMAC-SHA256 of a password and salt.
//
// The HMAC key is the same for every iteration, so its inner and outer
// states (the hash after the padded key block) are computed once per call;
// each iteration then hashes only its 32-byte block from those two states.
#include <cstdint>
#include <string_view>
#include <vector>

namespace q7 {

// The `length`-byte key of `password` and `salt` after `iterations` rounds
// (at least 1). Gives the same bytes as any PBKDF2-HMAC-SHA256.
std::vector<unsigned char> Pbkdf2HmacSha256(std::string_view password, std::string_view salt,
                                            uint32_t iterations, size_t length);

}  // namespace q7
