/*
 * Decides whether a text is one bare address by splitting it at its only "@" and checking both
 * sides with the same dotted-part scan. The domain then gets an extra pass for hyphens. Nothing is
 * trimmed or repaired: the answer is about the text exactly as given.
 */
#include "delivery/mail/mailbox.h"

#include <cstddef>

namespace q7 {
namespace {

constexpr std::size_t kLongestAddress = 254;
constexpr std::size_t kLongestLocalPart = 64;
constexpr std::size_t kLongestLabel = 63;

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsAtomCharacter(char c) {
  return IsLetterOrDigit(c) || std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// Dot-separated parts, none empty, each made of characters that `allowed` takes.
template <class Allowed>
bool IsDottedSequence(std::string_view text, std::size_t longest_part, Allowed allowed) {
  std::size_t part_start = 0;
  // Runs one step past the end so that the end closes the last part just as a dot does. "a..b"
  // fails at the second dot with length 0, and an empty text fails at once.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '.') {
      if (!allowed(text[i])) return false;
      continue;
    }
    std::size_t length = i - part_start;
    if (length == 0 || length > longest_part) return false;
    part_start = i + 1;
  }
  return true;
}

bool IsDomain(std::string_view domain) {
  if (!IsDottedSequence(domain, kLongestLabel, [](char c) { return IsLetterOrDigit(c) || c == '-'; })) {
    return false;
  }
  for (std::size_t i = 0; i < domain.size(); ++i) {
    // The tests for both ends come first and keep the neighbour lookups in range. "a-b" passes,
    // "a-.b" does not.
    bool label_edge = i == 0 || i + 1 == domain.size() || domain[i - 1] == '.' || domain[i + 1] == '.';
    if (domain[i] == '-' && label_edge) return false;
  }
  return true;
}

}  // namespace

bool IsSingleMailbox(std::string_view address) {
  if (address.size() > kLongestAddress) return false;
  std::size_t at = address.find('@');
  if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  std::string_view local = address.substr(0, at);
  return local.size() <= kLongestLocalPart &&
         IsDottedSequence(local, kLongestLocalPart, IsAtomCharacter) &&
         IsDomain(address.substr(at + 1));
}

}  // namespace q7
