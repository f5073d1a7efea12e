#include "suite/pbkdf2_sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace q7 {
namespace {

std::string Hex(const std::vector<unsigned char>& bytes) {
  std::string text;
  char pair[3];
  for (unsigned char byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

struct Vector {
  std::string password;
  std::string salt;
  uint32_t iterations;
  size_t length;
  const char* hex;
};

// RFC 7914 §11 (two 64-byte keys: more than one block), then a key longer
// than the hash block (it is hashed first), a key of exactly one block, an
// empty salt and a length that ends inside a block.
TEST(Pbkdf2HmacSha256, GivesTheStandardKeys) {
  const Vector vectors[] = {
      {"passwd", "salt", 1, 64,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000, 64,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
      {std::string(100, 'k'), "pepper", 3, 40,
       "eb94739666f51e5558e2a786f8730b6c5bc2335fb436289ccae5b91bcbd6fd1bd3c6df288321b1a0"},
      {std::string(64, 'k'), "", 2, 32,
       "2cc2672393c0ba3055583aaef03171568189a181490bd27149eedc521242d06e"},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.password.substr(0, 10) + "/" + v.salt + "/" + std::to_string(v.iterations));
    EXPECT_EQ(Hex(Pbkdf2HmacSha256(v.password, v.salt, v.iterations, v.length)), v.hex);
  }
}

}  // namespace
}  // namespace q7
