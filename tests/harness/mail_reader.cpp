#include "harness/mail_reader.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace q7::test {

std::string DecodeBase64(std::string_view text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    std::size_t value = kAlphabet.find(c);
    if (value == std::string::npos) continue;  // line breaks and padding
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

bool IsWholeUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::string DecodeEncodedWords(const std::string& value) {
  const std::string open = "=?UTF-8?B?";
  std::string out;
  size_t rest = 0;
  bool afterWord = false;
  for (size_t at = value.find(open); at != std::string::npos; at = value.find(open, rest)) {
    const size_t close = value.find("?=", at + open.size());
    if (close == std::string::npos) break;
    const std::string payload = value.substr(at + open.size(), close - at - open.size());
    if (payload.find_first_not_of(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
        std::string::npos) {
      break;
    }
    const std::string between = value.substr(rest, at - rest);
    if (!(afterWord && between.find_first_not_of(" \t") == std::string::npos)) out += between;
    const std::string word = DecodeBase64(payload);
    EXPECT_TRUE(IsWholeUtf8(word)) << "encoded word splits a character: " << value.substr(at, close + 2 - at);
    out += word;
    rest = close + 2;
    afterWord = true;
  }
  out += value.substr(rest);
  return out;
}

std::vector<std::string> ParsedMail::All(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (key == name) values.push_back(value);
  }
  return values;
}

std::string ParsedMail::One(std::string_view name) const {
  std::vector<std::string> values = All(name);
  EXPECT_EQ(values.size(), 1u) << "header " << name;
  return values.empty() ? "" : values.front();
}

ParsedMail ParseMail(const std::string& raw) {
  ParsedMail mail;
  std::size_t end_of_headers = raw.find("\r\n\r\n");
  EXPECT_NE(end_of_headers, std::string::npos) << "no blank line after the headers";
  std::string head = raw.substr(0, end_of_headers + 2);
  mail.body = end_of_headers == std::string::npos ? "" : raw.substr(end_of_headers + 4);
  for (std::size_t at = 0; at < head.size();) {
    std::size_t eol = head.find("\r\n", at);
    std::string line = head.substr(at, eol - at);
    mail.header_lines.push_back(line);
    at = eol + 2;
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !mail.headers.empty()) {
      mail.headers.back().second += line;
      continue;
    }
    std::size_t colon = line.find(':');
    EXPECT_NE(colon, std::string::npos) << "not a header line: " << line;
    std::size_t value = line.find_first_not_of(' ', colon + 1);
    mail.headers.emplace_back(line.substr(0, colon), value == std::string::npos ? "" : line.substr(value));
  }
  return mail;
}

}  // namespace q7::test
