#pragma once
// Salted password hashes of the suite's login users (UA_Login.cPasswordHash).
//
// A hash is one text, "pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and
// hash in base64: PBKDF2-HMAC-SHA256 over a 16-byte random salt. The text
// carries its own iteration count, so raising kPasswordHashIterations later
// leaves every stored hash verifiable: hashes written with 210,000
// iterations before the count became 600,000 still check.
#include <cstdint>
#include <string>

namespace q7 {

inline constexpr uint32_t kPasswordHashIterations = 600000;

// A new hash of `password` with a fresh random salt: two calls with the same
// password give different texts. Throws Error kPasswordHashFailed when no
// random salt could be made.
std::string HashPassword(const std::string& password);

// True when `stored` is a hash of this form and `password` produces it. A
// malformed text is a mismatch, not an error. The comparison takes the same
// time wherever the two hashes differ.
bool VerifyPassword(const std::string& password, const std::string& stored);

// The number of the error that HashPassword throws (vbObjectError + 514).
inline constexpr int32_t kPasswordHashFailed = -2147220990;

}  // namespace q7
