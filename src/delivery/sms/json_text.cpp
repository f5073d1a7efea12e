#include "delivery/sms/json_text.h"

namespace q7::sms {
namespace {

// The escape for `c`, or nullptr when it goes as it is.
const char* ShortEscape(char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return nullptr;
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  size_t plain_from = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(utf8.substr(plain_from, i - plain_from));
    plain_from = i + 1;
    if (const char* escape = ShortEscape(utf8[i])) {
      out.append(escape);
    } else {
      const char unicode[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0x0F]};
      out.append(unicode, 6);
    }
  }
  out.append(utf8.substr(plain_from));
  out.push_back('"');
}

}  // namespace q7::sms
