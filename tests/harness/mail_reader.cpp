/*
 * Takes a raw mail apart in layers, so that tests can compare decoded text. ParseMail splits
 * headers from body, MultipartParts cuts a body at its boundary and runs ParseMail on each piece,
 * and DecodedBody undoes the transfer encoding; ReadAlternatives chains these for a two-part mail.
 * Malformed input is reported through non-fatal gtest expectations, so the functions go on and
 * return what they have. Header names and parameter names are compared exactly, case included.
 */
#include "harness/mail_reader.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace q7::test {

// Collects six bits per character and emits a byte whenever eight are there. "TWFu" starts with 19
// and 22: after twelve bits the value is 1238, and 1238 >> 4 gives 77, "M", with four bits kept
// for the next byte. Older bits stay in the word but are masked off, and fewer than eight bits
// left at the end are dropped.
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
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
    // byte such as 0x80 in lead position matches no pattern and gets 0, which fails the check.
    std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Copies plain text through and replaces each encoded word, with `rest` marking the end of what is
// already handled. "=?UTF-8?B?SGk=?= =?UTF-8?B?IQ==?=" becomes "Hi!", the blank between the words
// being dropped.
std::string DecodeEncodedWords(const std::string& value) {
  const std::string open = "=?UTF-8?B?";
  std::string out;
  size_t rest = 0;
  bool afterWord = false;
  for (size_t at = value.find(open); at != std::string::npos; at = value.find(open, rest)) {
    const size_t close = value.find("?=", at + open.size());
    if (close == std::string::npos) break;
    const std::string payload = value.substr(at + open.size(), close - at - open.size());
    // A payload with characters outside base64 is no encoded word. The loop ends here, and
    // everything from `rest` on is appended undecoded.
    if (payload.find_first_not_of(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
        std::string::npos) {
      break;
    }
    const std::string between = value.substr(rest, at - rest);
    // Blanks are dropped only between two words; after plain text, or before the first word, they
    // belong to the value.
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
  // The expectation above does not end the function, so a missing header yields "" and a repeated
  // one its first value.
  return values.empty() ? "" : values.front();
}

ParsedMail ParseMail(const std::string& raw) {
  ParsedMail mail;
  std::size_t end_of_headers = raw.find("\r\n\r\n");
  EXPECT_NE(end_of_headers, std::string::npos) << "no blank line after the headers";
  // The two extra characters keep the CRLF of the last header line, so the loop below finds a line
  // end for it as for the others.
  std::string head = raw.substr(0, end_of_headers + 2);
  mail.body = end_of_headers == std::string::npos ? "" : raw.substr(end_of_headers + 4);
  for (std::size_t at = 0; at < head.size();) {
    std::size_t eol = head.find("\r\n", at);
    std::string line = head.substr(at, eol - at);
    mail.header_lines.push_back(line);
    at = eol + 2;
    // A line that starts with a blank continues the header before it. Only the CRLF is removed and
    // the blank stays, so "Subject: a" CRLF " b" gives the value "a b".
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

// Tries the text after each semicolon in turn. In `multipart/alternative; boundary="x"` the
// semicolon is at 21 and the name at 23, so the value starts at 32, where the quote selects the
// quoted branch.
std::string HeaderParameter(const std::string& value, const std::string& name) {
  const std::string key = name + "=";
  for (std::size_t at = value.find(';'); at != std::string::npos; at = value.find(';', at + 1)) {
    std::size_t start = value.find_first_not_of(" \t", at + 1);
    if (start == std::string::npos || value.compare(start, key.size(), key) != 0) continue;
    start += key.size();
    if (start < value.size() && value[start] == '"') {
      std::size_t close = value.find('"', start + 1);
      return value.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
    }
    // Without a further semicolon the count is huge, and substr cuts it to the end of the string.
    return value.substr(start, value.find(';', start) - start);
  }
  return "";
}

std::vector<ParsedMail> MultipartParts(const ParsedMail& mail) {
  const std::string boundary = HeaderParameter(mail.One("Content-Type"), "boundary");
  EXPECT_FALSE(boundary.empty()) << "no boundary in " << mail.One("Content-Type");
  std::vector<ParsedMail> parts;
  if (boundary.empty()) return parts;
  // A delimiter is CRLF "--" boundary; the body's first line may be one too.
  const std::string body = "\r\n" + mail.body;
  const std::string delimiter = "\r\n--" + boundary;
  std::size_t at = body.find(delimiter);
  EXPECT_EQ(at, 0u) << "text before the first part";
  while (at != std::string::npos) {
    std::size_t after = at + delimiter.size();
    // The closing delimiter has "--" right after the boundary, and its CRLF must be the last bytes
    // of the body.
    if (body.compare(after, 4, "--\r\n") == 0) {
      EXPECT_EQ(after + 4, body.size()) << "text after the closing delimiter";
      return parts;
    }
    EXPECT_EQ(body.compare(after, 2, "\r\n"), 0) << "delimiter line goes on";
    std::size_t next = body.find(delimiter, after);
    if (next == std::string::npos) break;
    // The part begins after the delimiter line's CRLF and ends before the CRLF of the next
    // delimiter, which belongs to that delimiter and not to the part's body.
    parts.push_back(ParseMail(body.substr(after + 2, next - after - 2)));
    at = next;
  }
  ADD_FAILURE() << "no closing delimiter";
  return parts;
}

std::string DecodeQuotedPrintable(std::string_view text) {
  auto hex = [](char c) {
    // Only upper-case hex digits count; others give -1 and so a bad escape.
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string bytes;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      EXPECT_LE(i - line_start, 76u) << "quoted-printable line too long";
      if (i > line_start) {
        EXPECT_TRUE(text[i - 1] != ' ' && text[i - 1] != '\t') << "blank at a line end";
      }
      // The "=" of a soft break was skipped in the branch below without output, so dropping the
      // CRLF here joins the lines: "a=3Db=" CRLF "c" becomes "a=bc".
      const bool soft = i > line_start && text[i - 1] == '=';
      if (!soft) bytes += "\r\n";
      line_start = i + 2;
      ++i;
    } else if (text[i] == '=') {
      if (text.compare(i + 1, 2, "\r\n") == 0) continue;
      const int high = i + 2 < text.size() ? hex(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? hex(text[i + 2]) : -1;
      EXPECT_TRUE(high >= 0 && low >= 0) << "bad escape at " << i;
      if (high < 0 || low < 0) return bytes;
      bytes += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  // The last line may lack a CRLF, so its length is checked here instead of in the loop.
  EXPECT_LE(text.size() - line_start, 76u) << "quoted-printable line too long";
  return bytes;
}

std::string DecodedBody(const ParsedMail& part) {
  const std::string encoding = part.One("Content-Transfer-Encoding");
  if (encoding == "quoted-printable") return DecodeQuotedPrintable(part.body);
  // Any encoding besides the two fails the test here, yet the body is still decoded as base64.
  EXPECT_EQ(encoding, "base64");
  return DecodeBase64(part.body);
}

Alternatives ReadAlternatives(const ParsedMail& mail) {
  Alternatives read;
  EXPECT_EQ(mail.One("Content-Type").rfind("multipart/alternative;", 0), 0u) << mail.One("Content-Type");
  std::vector<ParsedMail> parts = MultipartParts(mail);
  EXPECT_EQ(parts.size(), 2u);
  // The expectation alone would let the code go on, and the indexing below needs two parts.
  if (parts.size() != 2) return read;
  const char* types[] = {"text/plain", "text/html"};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(parts[i].One("Content-Type"), std::string(types[i]) + "; charset=UTF-8");
  }
  read.text = DecodedBody(parts[0]);
  read.html = DecodedBody(parts[1]);
  EXPECT_TRUE(IsWholeUtf8(read.text));
  EXPECT_TRUE(IsWholeUtf8(read.html));
  return read;
}

}  // namespace q7::test
