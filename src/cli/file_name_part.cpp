/*
 * Percent-encodes each byte outside the plain set; as % is encoded too, different texts give
 * different names: "a/b" becomes "a%2Fb".
 */
#include "cli/file_name_part.h"

namespace q7 {

std::string FileNamePart(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string part;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-') {
      part += c;
    } else {
      part += '%';
      part += kHex[u >> 4];
      part += kHex[u & 15];
    }
  }
  return part;
}

}  // namespace q7
