/*
 * Decodes base64 and quoted-printable text, and the encoded words of mail headers on top of both.
 * DecodeMimeHeader walks the value from one "=?" to the next, copies the text between and sends
 * each payload to Base64Decode or, through QDecode, to QuotedPrintableDecode. Malformed input does
 * not throw: it is skipped or kept as it stands.
 */
#include "cli/mime_header.h"

#include <algorithm>

namespace q7 {

std::string QuotedPrintableDecode(const std::string& text) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
    } else if (text.compare(i + 1, 2, "\r\n") == 0) {
      i += 2;
    } else if (i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      // "=41" gives 4 * 16 + 1 = 65, the letter A.
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      // Only the "=" is used up here; the characters after it are read as ordinary text, so "=zz"
      // comes out unchanged.
      out += '=';
    }
  }
  return out;
}

std::string DecodeBody(const std::string& body, const std::string& encoding) {
  if (encoding == "base64") return Base64Decode(body);
  if (encoding == "quoted-printable") return QuotedPrintableDecode(body);
  return body;
}

std::string Base64Decode(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  int bits = 0, buffer = 0;
  for (char c : text) {
    const int v = value(c);
    if (v < 0) continue;
    buffer = (buffer << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // "QQ==" shows the steps: Q is 16, two of them make 1040 in 12 bits, and 1040 >> 4 is 65,
      // the letter A. The 4 bits left over are dropped, and the mask hides bits already written.
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

namespace {

// An encoded word's Q form is quoted-printable with "_" for a blank.
std::string QDecode(std::string text) {
  // Must come before the decoding, so that an underscore written as =5F survives as one.
  std::replace(text.begin(), text.end(), '_', ' ');
  return QuotedPrintableDecode(text);
}

}  // namespace

std::string DecodeMimeHeader(const std::string& value) {
  std::string out;
  size_t at = 0;
  bool lastWasWord = false;
  while (at < value.size()) {
    const size_t start = value.find("=?", at);
    if (start == std::string::npos) {
      out += value.substr(at);
      break;
    }
    const size_t charsetEnd = value.find('?', start + 2);
    const size_t encodingEnd = charsetEnd == std::string::npos ? charsetEnd : value.find('?', charsetEnd + 1);
    // The search starts behind the encoding's "?", since that "?" and a payload such as "=41"
    // would otherwise look like the closing "?=". A delimiter missing earlier carries npos down to
    // here, so one test covers all three.
    const size_t end = encodingEnd == std::string::npos ? encodingEnd : value.find("?=", encodingEnd + 1);
    if (end == std::string::npos) {
      out += value.substr(at);
      break;
    }
    const std::string between = value.substr(at, start - at);
    // Drops blanks only between two words. lastWasWord need not be reset: after the first word,
    // `at` stands right behind a word on each pass.
    if (!(lastWasWord && between.find_first_not_of(" \t\r\n") == std::string::npos)) out += between;
    const char encoding = static_cast<char>(std::toupper(static_cast<unsigned char>(value[charsetEnd + 1])));
    const std::string payload = value.substr(encodingEnd + 1, end - encodingEnd - 1);
    // Any encoding letter other than B, in either case, is read as Q.
    out += encoding == 'B' ? Base64Decode(payload) : QDecode(payload);
    lastWasWord = true;
    at = end + 2;
  }
  const size_t first = out.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : out.substr(first);
}

}  // namespace q7
