// Floor of the password check: the SHA-256 compressions that PBKDF2-HMAC-
// SHA256 cannot do without, and nothing else. The HMAC key's inner and outer
// states are worked out once; each iteration is then two compressions of one
// padded 64-byte block (the 32-byte digest, 0x80, zeros and the length of 96
// bytes of hashed data), with SHA256_Transform from those states, and the
// digest folded into the result. 600,000 iterations are 1.2 million
// compressions. Nothing durable: no file, no database, no allocation in the
// loop.
//   q7floor_sha256_compressions ITERATIONS
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "floors/floor_clock.h"

namespace {

constexpr size_t kBlock = SHA256_CBLOCK;

// The state after one compression of `key` xor `pad`, the key padded to a
// block.
SHA256_CTX KeyedState(const char* key, unsigned char pad) {
  unsigned char block[kBlock] = {};
  std::memcpy(block, key, std::strlen(key));
  for (unsigned char& byte : block) byte ^= pad;
  SHA256_CTX state;
  SHA256_Init(&state);
  SHA256_Update(&state, block, sizeof block);
  return state;
}

// A digest block: 32 bytes of digest, then the padding of a message of
// 64 + 32 bytes.
void PadDigestBlock(unsigned char* block) {
  std::memset(block, 0, kBlock);
  block[32] = 0x80;
  const uint64_t bits = (kBlock + 32) * 8;
  for (int i = 0; i < 8; ++i) block[kBlock - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
}

// The chaining value of `state` as the big-endian digest, into block[0..31].
void DigestInto(const SHA256_CTX& state, unsigned char* block) {
  for (int i = 0; i < 8; ++i) {
    block[4 * i] = static_cast<unsigned char>(state.h[i] >> 24);
    block[4 * i + 1] = static_cast<unsigned char>(state.h[i] >> 16);
    block[4 * i + 2] = static_cast<unsigned char>(state.h[i] >> 8);
    block[4 * i + 3] = static_cast<unsigned char>(state.h[i]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) q7::bench::Fail("usage: ITERATIONS");
  const long iterations = std::atol(argv[1]);
  if (iterations < 1) q7::bench::Fail("ITERATIONS must be a positive number");
  q7::bench::FloorClock clock;
  const SHA256_CTX inner = KeyedState("DEVOZO", 0x36);
  const SHA256_CTX outer = KeyedState("DEVOZO", 0x5c);
  unsigned char block[kBlock];
  PadDigestBlock(block);
  // U_1 stands in as the first block's digest; from there on the loop is
  // exactly PBKDF2's.
  unsigned char result[32] = {};
  for (long round = 0; round < iterations; ++round) {
    SHA256_CTX state = inner;
    SHA256_Transform(&state, block);
    DigestInto(state, block);
    state = outer;
    SHA256_Transform(&state, block);
    DigestInto(state, block);
    for (int i = 0; i < 32; ++i) result[i] ^= block[i];
  }
  clock.Report();
  return result[0] == 0 && result[1] == 0 && result[2] == 0 && result[3] == 0 ? 3 : 0;
}
