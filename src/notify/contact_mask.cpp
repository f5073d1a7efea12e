/*
 * Masks contacts by whole UTF-8 characters: the text is split first, then each hidden character
 * becomes one '*', however many bytes it had.
 */
#include "notify/contact_mask.h"

#include <cstddef>
#include <vector>

namespace q7 {
namespace {

// The characters of UTF-8 `text`, each as its bytes, so that a mask never
// cuts one in two.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> characters;
  for (size_t at = 0; at < text.size();) {
    // Bytes of the form 10xxxxxx continue a character, so they are taken along with the byte
    // before them.
    size_t next = at + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    characters.push_back(text.substr(at, next - at));
    at = next;
  }
  return characters;
}

}  // namespace

std::string MaskNumber(std::string_view number) {
  const std::vector<std::string_view> characters = Characters(number);
  constexpr size_t kShown = 4;
  // 11 characters hide 7; 4 hide all 4, as showing the last four would reveal everything.
  const size_t hidden = characters.size() > kShown ? characters.size() - kShown : characters.size();
  std::string masked(hidden, '*');
  for (size_t i = hidden; i < characters.size(); ++i) masked += characters[i];
  return masked;
}

std::string MaskAddress(std::string_view address) {
  const size_t at = address.rfind('@');
  if (at == std::string_view::npos) return MaskNumber(address);
  const std::vector<std::string_view> local = Characters(address.substr(0, at));
  std::string masked;
  if (!local.empty()) masked += local.front();
  // The check keeps size() - 1 from wrapping around when nothing precedes the "@".
  masked.append(local.size() > 1 ? local.size() - 1 : 0, '*');
  masked += address.substr(at);
  return masked;
}

}  // namespace q7
