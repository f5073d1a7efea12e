#include "delivery/sms/json_text.h"

#include "platform/text_codec.h"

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

bool NeedsEscape(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

void AppendEscape(std::string& out, char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (const char* escape = ShortEscape(c)) {
    out.append(escape);
    return;
  }
  const auto byte = static_cast<unsigned char>(c);
  const char unicode[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0x0F]};
  out.append(unicode, 6);
}

// The JSON string of `text`; with `check`, false (and `out` as it was) at the
// first byte that is not valid UTF-8.
bool AppendString(std::string& out, std::string_view text, bool check) {
  const size_t start = out.size();
  out.push_back('"');
  size_t plain_from = 0;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80 && check) {
      const Utf8Char c = NextUtf8Char(text, i);
      if (!c.valid) {
        out.resize(start);
        return false;
      }
      i += c.length;
      continue;
    }
    if (!NeedsEscape(byte)) {
      ++i;
      continue;
    }
    out.append(text.substr(plain_from, i - plain_from));
    AppendEscape(out, text[i]);
    plain_from = ++i;
  }
  out.append(text.substr(plain_from));
  out.push_back('"');
  return true;
}

void AppendJsonString(std::string& out, std::string_view utf8) { AppendString(out, utf8, false); }

bool AppendCheckedJsonString(std::string& out, std::string_view text) {
  return AppendString(out, text, true);
}

}  // namespace q7::sms
