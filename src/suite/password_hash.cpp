/*
 * Turns a password into a self-describing text and checks a password against such a text.
 * HashPassword draws a salt, derives the hash and joins scheme, count, salt and hash with "$".
 * VerifyPassword takes the text apart again, derives with the salt and count found there, and
 * compares the results. Parsing is strict, and anything it rejects counts as a mismatch.
 */
#include "suite/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "suite/pbkdf2_sha256.h"

namespace q7 {
namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// A stored text is read from the database; an absurd count must not stall a
// login for minutes.
constexpr uint32_t kMaxIterations = 10'000'000;

using Bytes = std::vector<unsigned char>;

struct ParsedHash {
  uint32_t iterations;
  Bytes salt;
  Bytes hash;
};

[[noreturn]] void Fail(const std::string& what) {
  throw Error(kPasswordHashFailed, "Password hash: " + what);
}

std::string ToBase64(const Bytes& bytes) {
  // Every 3 bytes, begun or full, become 4 characters: the 16-byte salt gives 24 and the 32-byte
  // hash 44. EVP_EncodeBlock also writes a closing zero, which lands on the string's own
  // terminator.
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                      bytes.data(), static_cast<int>(bytes.size()));
  text.resize(static_cast<size_t>(written));
  return text;
}

// Only the canonical padded form that ToBase64 writes is accepted, so that one
// stored text has exactly one meaning.
std::optional<Bytes> FromBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  Bytes bytes(text.size() / 4 * 3);
  const int decoded = EVP_DecodeBlock(bytes.data(),
                                      reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size()));
  if (decoded < 0) return std::nullopt;
  size_t padding = 0;
  while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
  // EVP_DecodeBlock counts padding as decoded zero bytes, so these come off here: 24 characters
  // ending in "==" decode to 18 bytes, less 2 is the 16-byte salt.
  bytes.resize(static_cast<size_t>(decoded) - padding);
  // Encoding again exposes what the decoder tolerates, such as surrounding blanks or unused bits
  // set in the last character.
  if (ToBase64(bytes) != text) return std::nullopt;
  return bytes;
}

Bytes Derive(const std::string& password, const Bytes& salt, uint32_t iterations) {
  return Pbkdf2HmacSha256(password,
                          std::string_view(reinterpret_cast<const char*>(salt.data()), salt.size()),
                          iterations, kHashBytes);
}

std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  // Empty fields are kept, so "a$$b" gives three fields and a text without "$" gives one; Parse
  // relies on this exact count.
  for (size_t at = text.find('$'); at != std::string_view::npos; at = text.find('$', start)) {
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  fields.push_back(text.substr(start));
  return fields;
}

std::optional<uint32_t> ParseIterations(std::string_view text) {
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Zero is refused because the derivation would treat it as 1, giving two counts the same
  // meaning.
  if (value == 0 || value > kMaxIterations) return std::nullopt;
  return value;
}

std::optional<ParsedHash> Parse(std::string_view stored) {
  const auto fields = SplitFields(stored);
  if (fields.size() != 4 || fields[0] != kScheme) return std::nullopt;
  const auto iterations = ParseIterations(fields[1]);
  auto salt = FromBase64(fields[2]);
  auto hash = FromBase64(fields[3]);
  // The hash length has to be exact, since VerifyPassword compares kHashBytes bytes of both
  // buffers without looking at their sizes. The salt may have any length but zero.
  if (!iterations || !salt || !hash || hash->size() != kHashBytes) return std::nullopt;
  return ParsedHash{*iterations, std::move(*salt), std::move(*hash)};
}

}  // namespace

std::string HashPassword(const std::string& password) {
  Bytes salt(kSaltBytes);
  // RAND_bytes returns 1 only on success; going on after a failure would hash with the zero-filled
  // salt.
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) Fail("no random salt");
  return std::string(kScheme) + "$" + std::to_string(kPasswordHashIterations) + "$" +
         ToBase64(salt) + "$" + ToBase64(Derive(password, salt, kPasswordHashIterations));
}

bool VerifyPassword(const std::string& password, const std::string& stored) {
  const auto parsed = Parse(stored);
  if (!parsed) return false;
  const Bytes hash = Derive(password, parsed->salt, parsed->iterations);
  // CRYPTO_memcmp reads all the bytes whatever it finds, where memcmp could stop at the first
  // difference.
  return CRYPTO_memcmp(hash.data(), parsed->hash.data(), kHashBytes) == 0;
}

}  // namespace q7
