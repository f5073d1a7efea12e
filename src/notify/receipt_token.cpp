/*
 * Turns a notice key into text that carries its own proof, and back. Making a token joins the
 * key's fields into one byte string, computes a shortened HMAC over it and appends the base32 of
 * both parts. Reading cuts the token at a fixed distance from its end, recomputes the HMAC over
 * the decoded bytes and splits them into fields only after the two match. The writing and reading
 * halves must agree on field order, channel letters and format.
 */
#include "notify/receipt_token.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <charconv>
#include <vector>

#include "platform/error.h"
#include "platform/receipt_token_text.h"
#include "notify/base32_text.h"

namespace q7 {
namespace {

// The first field of a token's key; another one would be read otherwise.
constexpr std::string_view kFormat = "1";
// 120 bits of the HMAC: 24 characters of base32, beyond any guessing at the
// rate a receiver answers, and short enough for a mailbox's local part.
constexpr std::size_t kMacBytes = 15;
// Exact only while kMacBytes is a multiple of 5: 16 bytes would give 25 here, though 128 bits need
// 26 characters, and the reader would cut the token in the wrong place.
constexpr std::size_t kMacChars = kMacBytes * 8 / 5;
constexpr char kSeparator = '\0';

// The channels by one letter each: a token in a mailbox's local part should
// stay within its 64 characters for the common keys.
std::string ChannelLetter(const std::string& channel) {
  if (channel == "sms") return "s";
  if (channel == "mail") return "m";
  throw Error(errnum::kInvalidArgument, "No receipt token for the channel " + channel);
}

// The inverse of ChannelLetter; a channel added to one must be added to the other, or its tokens
// verify but yield no key.
std::optional<std::string> ChannelOfLetter(std::string_view letter) {
  if (letter == "s") return "sms";
  if (letter == "m") return "mail";
  return std::nullopt;
}

// The format, then the fields, each after a NUL.
std::string KeyBytes(const ReceiptKey& key) {
  std::string bytes(kFormat);
  const std::string fields[] = {key.account,          std::to_string(key.year),
                                std::to_string(key.period), key.operatorId,
                                ChannelLetter(key.channel), key.card,
                                std::to_string(key.attempt)};
  for (const std::string& text : fields) {
    // A NUL inside a field would shift all fields after it when the bytes are split again.
    if (text.find(kSeparator) != std::string::npos) {
      throw Error(errnum::kInvalidArgument, "A notice key with a NUL byte carries no receipt token");
    }
    bytes.append(1, kSeparator).append(text);
  }
  return bytes;
}

std::string Mac(std::string_view bytes, std::string_view secret) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mac, &length)) {
    throw Error(errnum::kInternalError, "HMAC-SHA256 failed");
  }
  // Keeps the first 15 of the digest's 32 bytes.
  return std::string(reinterpret_cast<const char*>(mac), kMacBytes);
}

template <class Number>
bool ReadNumber(std::string_view text, Number& number) {
  // Refuses "" and "007" but takes "0". Below, "12x" fails because the parse stops early, and
  // 40000 fails for the 16-bit period as out of range.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// Splits at each NUL and keeps empty fields, so an empty card still holds its place. The views
// point into `bytes`, which must outlive them.
std::vector<std::string_view> Fields(std::string_view bytes) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = bytes.find(kSeparator, start);
    fields.push_back(bytes.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

std::optional<ReceiptKey> KeyOf(std::string_view bytes) {
  const std::vector<std::string_view> fields = Fields(bytes);
  // The format and the seven fields KeyBytes writes make 8.
  if (fields.size() != 8 || fields[0] != kFormat) return std::nullopt;
  ReceiptKey key;
  key.account = fields[1];
  key.operatorId = fields[4];
  const std::optional<std::string> channel = ChannelOfLetter(fields[5]);
  if (!channel) return std::nullopt;
  key.channel = *channel;
  key.card = fields[6];
  if (!ReadNumber(fields[2], key.year) || !ReadNumber(fields[3], key.period) ||
      !ReadNumber(fields[7], key.attempt)) {
    return std::nullopt;
  }
  return key;
}

void CheckSecret(std::string_view secret) {
  if (secret.size() < kShortestReceiptSecret) {
    throw Error(errnum::kInvalidArgument, "[delivery] receipt_key must have at least " +
                                              std::to_string(kShortestReceiptSecret) + " bytes");
  }
}

}  // namespace

std::string MakeReceiptToken(const ReceiptKey& key, std::string_view secret) {
  CheckSecret(secret);
  const std::string bytes = KeyBytes(key);
  std::string token = Base32Text(bytes) + Base32Text(Mac(bytes, secret));
  // The reader refuses anything longer, so such a token could never be matched to its notice.
  if (token.size() > kLongestReceiptToken) {
    throw Error(errnum::kInvalidArgument, "A notice key too long for a receipt token");
  }
  return token;
}

std::optional<ReceiptKey> ReadReceiptToken(std::string_view token, std::string_view secret) {
  if (secret.size() < kShortestReceiptSecret) return std::nullopt;
  // At least one character must precede the HMAC's 24; this also keeps the subtractions below from
  // wrapping around.
  if (token.size() <= kMacChars || token.size() > kLongestReceiptToken) return std::nullopt;
  const std::optional<std::string> bytes = FromBase32Text(token.substr(0, token.size() - kMacChars));
  const std::optional<std::string> mac = FromBase32Text(token.substr(token.size() - kMacChars));
  // The comparison below reads kMacBytes from both sides, so the length must be settled first.
  if (!bytes || !mac || mac->size() != kMacBytes) return std::nullopt;
  const std::string expected = Mac(*bytes, secret);
  if (CRYPTO_memcmp(expected.data(), mac->data(), kMacBytes) != 0) return std::nullopt;
  return KeyOf(*bytes);
}

}  // namespace q7
