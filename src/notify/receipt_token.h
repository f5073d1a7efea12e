#pragma once
// The token that ties a delivery report or a bounce to its notice: the key
// of the notice and an HMAC-SHA256 of it under [delivery] receipt_key, in
// lower-case base32, so that it fits a URL and the local part of a mailbox
// (where letter case may not survive). Nobody without the key can make a
// token that verifies, nor alter one.
#include <optional>
#include <string>
#include <string_view>

#include "notify/receipt_key.h"

namespace q7 {

// The least number of bytes [delivery] receipt_key must have.
inline constexpr std::size_t kShortestReceiptSecret = 32;

// The token of `key` under `secret`. Throws Error 5 for a key that no token
// can carry (a text holding a NUL byte) or a secret shorter than
// kShortestReceiptSecret, and a key too long for kLongestReceiptToken.
std::string MakeReceiptToken(const ReceiptKey& key, std::string_view secret);

// The key a token carries when its HMAC verifies under `secret` (compared in
// constant time), nullopt for any other text. Letter case does not count.
std::optional<ReceiptKey> ReadReceiptToken(std::string_view token, std::string_view secret);

}  // namespace q7
