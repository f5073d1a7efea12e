/*
 * Shortens a contact to a 64-bit digest and converts it to and from fixed-width hexadecimal text.
 */
#include "notify/contact_digest.h"

#include <openssl/sha.h>

#include <charconv>

namespace q7 {

uint64_t ContactDigestOf(std::string_view contact) {
  unsigned char hash[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(contact.data()), contact.size(), hash);
  uint64_t digest = 0;
  // The first hash byte ends up highest, so the text reads like the hash's first 16 digits.
  for (int i = 0; i < 8; ++i) digest = digest << 8 | hash[i];
  return digest;
}

std::string ContactDigestText(uint64_t digest) {
  std::string text(16, '0');
  // Fills from the right, keeping leading zeros: 0xab ends in "00ab".
  for (int i = 15; i >= 0; --i, digest >>= 4) text[i] = "0123456789abcdef"[digest & 0xF];
  return text;
}

std::optional<uint64_t> ParseContactDigest(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  uint64_t digest = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), digest, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return digest;
}

}  // namespace q7
