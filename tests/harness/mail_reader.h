#pragma once
// Reading a received mail back the way a mail reader does: headers unfolded,
// RFC 2047 words and base64 bodies decoded.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace q7::test {

std::string DecodeBase64(std::string_view text);
// Whether `text` is a sequence of whole UTF-8 characters.
bool IsWholeUtf8(const std::string& text);
// A header value with RFC 2047 B-encoded UTF-8 words decoded; blanks between
// two adjacent encoded words vanish, as a mail reader drops them. Each word
// must hold whole characters (a gtest failure otherwise), since readers decode
// the words one by one.
std::string DecodeEncodedWords(const std::string& value);

struct ParsedMail {
  std::vector<std::pair<std::string, std::string>> headers;  // unfolded, in order
  std::string body;                                            // as written, still encoded
  std::vector<std::string> header_lines;                       // physical lines, CRLF removed

  std::vector<std::string> All(std::string_view name) const;
  // The one header of that name (a gtest failure when there is not exactly one).
  std::string One(std::string_view name) const;
};

ParsedMail ParseMail(const std::string& raw);

}  // namespace q7::test
