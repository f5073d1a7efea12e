#pragma once
// What a receipt token looks like from outside (notify/receipt_token.h
// makes and verifies them): lower-case base32, at most kLongestReceiptToken
// characters. The delivery libraries take nothing else into a URL or an
// envelope sender, so a token can change neither.
#include <cstddef>
#include <string_view>

namespace q7 {

inline constexpr std::size_t kLongestReceiptToken = 512;

inline bool IsReceiptTokenText(std::string_view text) {
  if (text.empty() || text.size() > kLongestReceiptToken) return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= '2' && c <= '7'))) return false;
  }
  return true;
}

}  // namespace q7
