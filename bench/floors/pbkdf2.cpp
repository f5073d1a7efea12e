// A reference beside the password check's floor: bare OpenSSL
// PKCS5_PBKDF2_HMAC with SHA-256 at ITERATIONS, one 32-byte key. OpenSSL
// rebuilds its HMAC state every iteration, so this is slower than the
// compressions alone (sha256_compressions.cpp). Nothing durable.
//   q7floor_pbkdf2 ITERATIONS
#include <openssl/evp.h>

#include <cstdlib>

#include "floors/floor_clock.h"

int main(int argc, char** argv) {
  if (argc != 2) q7::bench::Fail("usage: ITERATIONS");
  const int iterations = std::atoi(argv[1]);
  if (iterations < 1) q7::bench::Fail("ITERATIONS must be a positive number");
  q7::bench::FloorClock clock;
  const unsigned char salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  unsigned char hash[32];
  if (PKCS5_PBKDF2_HMAC("DEVOZO", 6, salt, sizeof salt, iterations, EVP_sha256(), sizeof hash,
                        hash) != 1) {
    q7::bench::Fail("PBKDF2 failed");
  }
  clock.Report();
  return hash[0] == 0 && hash[1] == 0 && hash[2] == 0 && hash[3] == 0 ? 3 : 0;
}
