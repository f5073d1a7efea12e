/*
 * Scans the text once and keeps plain_from at the start of the stretch not yet written. Plain
 * bytes and valid UTF-8 characters only lengthen that stretch; a byte that must change first
 * flushes it, then is written as an escape or a replacement character.
 */
#include "cli/json_string_stream.h"

#include "platform/text_codec.h"

namespace q7 {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

bool IsPlain(unsigned char byte) { return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\'; }

void WriteEscape(std::ostream& out, char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"': out << "\\\""; return;
    case '\\': out << "\\\\"; return;
    case '\b': out << "\\b"; return;
    case '\f': out << "\\f"; return;
    case '\n': out << "\\n"; return;
    case '\r': out << "\\r"; return;
    case '\t': out << "\\t"; return;
    default: break;
  }
  const auto byte = static_cast<unsigned char>(c);
  const char unicode[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0x0F]};
  out.write(unicode, sizeof unicode);
}

}  // namespace

void WriteJsonString(std::ostream& out, std::string_view text) {
  out.put('"');
  size_t plain_from = 0;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (IsPlain(byte)) {
      ++i;
      continue;
    }
    if (byte >= 0x80) {
      const Utf8Char c = NextUtf8Char(text, i);
      if (c.valid) {
        // Steps over the whole character, so that its continuation bytes are not judged on their
        // own.
        i += c.length;
        continue;
      }
    }
    out.write(text.data() + plain_from, static_cast<std::streamsize>(i - plain_from));
    if (byte >= 0x80) {
      out.write(kReplacement, sizeof kReplacement - 1);
    } else {
      WriteEscape(out, text[i]);
    }
    // Moves on by one byte even after an invalid lead byte, so the next byte is examined afresh
    // and may start a valid character.
    plain_from = ++i;
  }
  out.write(text.data() + plain_from, static_cast<std::streamsize>(text.size() - plain_from));
  out.put('"');
}

}  // namespace q7
