#include "suite/pbkdf2_sha256.h"

// SHA256_CTX is the one OpenSSL interface whose state can be copied as a
// plain value; the EVP and HMAC contexts allocate on every copy, which is
// most of the cost of OpenSSL's own PBKDF2 loop.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>

namespace q7 {
namespace {

constexpr size_t kBlockBytes = SHA256_CBLOCK;
constexpr size_t kDigestBytes = SHA256_DIGEST_LENGTH;

using Digest = std::array<unsigned char, kDigestBytes>;

// The HMAC key's two states, ready for the message.
struct HmacStates {
  SHA256_CTX inner;
  SHA256_CTX outer;

  explicit HmacStates(std::string_view key) {
    std::array<unsigned char, kBlockBytes> block{};
    if (key.size() > kBlockBytes) {
      SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), block.data());
    } else {
      std::copy(key.begin(), key.end(), block.begin());
    }
    std::array<unsigned char, kBlockBytes> pad;
    for (size_t i = 0; i < kBlockBytes; ++i) pad[i] = block[i] ^ 0x36;
    SHA256_Init(&inner);
    SHA256_Update(&inner, pad.data(), pad.size());
    for (size_t i = 0; i < kBlockBytes; ++i) pad[i] = block[i] ^ 0x5c;
    SHA256_Init(&outer);
    SHA256_Update(&outer, pad.data(), pad.size());
    OPENSSL_cleanse(block.data(), block.size());
    OPENSSL_cleanse(pad.data(), pad.size());
  }
  ~HmacStates() {
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
  }
  HmacStates(const HmacStates&) = delete;
  HmacStates& operator=(const HmacStates&) = delete;

  // HMAC of the message given in two pieces (the salt and the block index),
  // worked in `ctx`, which the caller wipes once at the end.
  void Mac(const unsigned char* first, size_t firstSize, const unsigned char* second,
           size_t secondSize, SHA256_CTX& ctx, Digest& out) const {
    ctx = inner;
    SHA256_Update(&ctx, first, firstSize);
    SHA256_Update(&ctx, second, secondSize);
    SHA256_Final(out.data(), &ctx);
    ctx = outer;
    SHA256_Update(&ctx, out.data(), out.size());
    SHA256_Final(out.data(), &ctx);
  }
};

// T_i = U_1 xor ... xor U_c for block index `index`.
Digest Block(const HmacStates& hmac, std::string_view salt, uint32_t index, uint32_t iterations) {
  const unsigned char indexBytes[4] = {static_cast<unsigned char>(index >> 24),
                                       static_cast<unsigned char>(index >> 16),
                                       static_cast<unsigned char>(index >> 8),
                                       static_cast<unsigned char>(index)};
  Digest u;
  SHA256_CTX ctx;
  hmac.Mac(reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), indexBytes,
           sizeof indexBytes, ctx, u);
  Digest t = u;
  for (uint32_t round = 1; round < iterations; ++round) {
    hmac.Mac(u.data(), u.size(), nullptr, 0, ctx, u);
    for (size_t i = 0; i < kDigestBytes; ++i) t[i] ^= u[i];
  }
  OPENSSL_cleanse(&ctx, sizeof ctx);
  OPENSSL_cleanse(u.data(), u.size());
  return t;
}

}  // namespace

std::vector<unsigned char> Pbkdf2HmacSha256(std::string_view password, std::string_view salt,
                                            uint32_t iterations, size_t length) {
  const HmacStates hmac(password);
  std::vector<unsigned char> key;
  key.reserve(length);
  for (uint32_t index = 1; key.size() < length; ++index) {
    Digest t = Block(hmac, salt, index, std::max<uint32_t>(iterations, 1));
    const size_t take = std::min(kDigestBytes, length - key.size());
    key.insert(key.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(take));
    OPENSSL_cleanse(t.data(), t.size());
  }
  return key;
}

}  // namespace q7
