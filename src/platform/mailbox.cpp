/*
 * Checks mail addresses character by character and takes a mailbox apart into display name and
 * address. ParseMailbox first tries the trimmed text as a plain address, then splits it at the
 * last '<': the right side must pass IsSingleMailbox, the left goes through DisplayName. A refusal
 * is a false or an empty optional, and no state is kept between calls.
 */
#include "platform/mailbox.h"

#include <cstddef>
#include <utility>

namespace q7 {
namespace {

constexpr std::size_t kLongestAddress = 254;
constexpr std::size_t kLongestLocalPart = 64;
constexpr std::size_t kLongestLabel = 63;
constexpr std::size_t kLongestDisplayName = 256;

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
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // The end of the text counts as a closing dot, so the last part is measured too: "a.b" closes
    // parts at i = 1 and i = 3, while "a." and an empty text fail on a part of length 0.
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
  if (domain.size() > kLongestAddress) return false;
  if (!IsDottedSequence(domain, kLongestLabel, [](char c) { return IsLetterOrDigit(c) || c == '-'; })) {
    return false;
  }
  for (std::size_t i = 0; i < domain.size(); ++i) {
    // The test for the last index comes before domain[i + 1], which keeps that read inside the
    // view. "a-.b" and "-a" are refused, "a-b" passes.
    bool label_edge = i == 0 || i + 1 == domain.size() || domain[i - 1] == '.' || domain[i + 1] == '.';
    if (domain[i] == '-' && label_edge) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsControl(char c) {
  // Where char is signed, a UTF-8 byte is negative and would pass for a control character without
  // the cast.
  unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// A phrase character: atext, a dot (common in names such as "J. Smith"), a
// blank between words, or any byte of a UTF-8 character.
bool IsPhraseCharacter(char c) {
  return IsAtomCharacter(c) || c == '.' || c == ' ' || static_cast<unsigned char>(c) >= 0x80;
}

// The content of a quoted string `"..."` with its escapes removed; nothing
// when `text` is not exactly one quoted string.
std::optional<std::string> Unquoted(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  std::string name;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    char c = text[i];
    if (IsControl(c) || c == '"') return std::nullopt;
    if (c == '\\') {
      // A backslash just before the closing quote has nothing left to escape: in `"ab\"` it stands
      // at i = 3 of 5, and 3 + 2 >= 5 refuses it.
      if (i + 2 >= text.size() || IsControl(text[i + 1])) return std::nullopt;
      c = text[++i];
    }
    name += c;
  }
  return name;
}

std::optional<std::string> DisplayName(std::string_view phrase) {
  if (phrase.empty()) return std::string();
  if (phrase.front() == '"') return Unquoted(phrase);
  for (char c : phrase) {
    if (!IsPhraseCharacter(c)) return std::nullopt;
  }
  std::string name;
  for (std::size_t i = 0; i < phrase.size(); ++i) {
    // Reading phrase[i + 1] relies on the caller passing a trimmed phrase, whose last character is
    // never a blank.
    if (phrase[i] == ' ' && phrase[i + 1] == ' ') continue;  // runs of blanks read as one
    name += phrase[i];
  }
  return name;
}

}  // namespace

bool IsSingleMailbox(std::string_view address) {
  if (address.size() > kLongestAddress) return false;
  std::size_t at = address.find('@');
  if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  std::string_view local = address.substr(0, at);
  // IsDottedSequence bounds each part by itself, so the whole local part needs its own limit.
  return local.size() <= kLongestLocalPart &&
         IsDottedSequence(local, kLongestLocalPart, IsAtomCharacter) &&
         IsDomain(address.substr(at + 1));
}

bool IsMailDomain(std::string_view domain) { return IsDomain(domain); }

std::optional<Mailbox> ParseMailbox(std::string_view text) {
  text = Trimmed(text);
  if (IsSingleMailbox(text)) return Mailbox{"", std::string(text)};
  // Searching from the end lets a quoted name contain '<', as in `"a<b" <x@y>`; an address cannot
  // contain one.
  std::size_t open = text.rfind('<');
  if (open == std::string_view::npos || text.back() != '>') return std::nullopt;
  std::string_view address = text.substr(open + 1, text.size() - open - 2);
  if (!IsSingleMailbox(address)) return std::nullopt;
  std::optional<std::string> name = DisplayName(Trimmed(text.substr(0, open)));
  // The limit applies to the name after escapes and repeated blanks are removed.
  if (!name || name->size() > kLongestDisplayName) return std::nullopt;
  return Mailbox{std::move(*name), std::string(address)};
}

bool IsOneMailbox(std::string_view text) { return ParseMailbox(text).has_value(); }

// The result points into the caller's text and is empty when there is no "@".
std::string_view DomainOf(std::string_view address) {
  std::size_t at = address.rfind('@');
  return at == std::string_view::npos ? std::string_view() : address.substr(at + 1);
}

}  // namespace q7
