#pragma once
// The notice ledger's trace of the contact a notice was last tried at (a
// mobile number, an address): the first 64 bits of its SHA-256, so that a
// run can tell that an operator's contact changed since a notice was given
// up or found without a contact, while the table never holds the contact
// itself.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace q7 {

// The digest of `contact` as the delivery would use it ("" for none).
uint64_t ContactDigestOf(std::string_view contact);

// As the ledger's cContactDigest holds it: 16 lowercase hexadecimal digits.
std::string ContactDigestText(uint64_t digest);

// The digest a cContactDigest text holds; nothing for one that is not 16
// hexadecimal digits (a Null, a row mended by hand).
std::optional<uint64_t> ParseContactDigest(std::string_view text);

}  // namespace q7
