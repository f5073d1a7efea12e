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
    char c = utf8[i];
    const char* escape = ShortEscape(c);
    bool control = static_cast<unsigned char>(c) < 0x20;
    if (!escape && !control) continue;
    out.append(utf8.substr(plain_from, i - plain_from));
    plain_from = i + 1;
    if (escape) {
      out.append(escape);
    } else {
      auto byte = static_cast<unsigned char>(c);
      const char unicode[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0x0F]};
      out.append(unicode, 6);
    }
  }
  out.append(utf8.substr(plain_from));
  out.push_back('"');
}

}  // namespace q7::sms
