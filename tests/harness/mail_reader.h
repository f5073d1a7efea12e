#pragma once
// Reading a received mail back the way a mail reader does: headers unfolded,
// RFC 2047 words decoded, multipart bodies split into their parts and base64
// bodies decoded.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace q7::test {

std::string DecodeBase64(std::string_view text);
// Quoted-printable text as bytes: "=" CRLF joins lines, =XX is a byte, CRLF
// stays CRLF. A gtest failure for a line over 76 characters, an "=" that
// starts neither, or a line that ends in a blank.
std::string DecodeQuotedPrintable(std::string_view text);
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

// A mail, or one part of a multipart body (its headers and its body).
ParsedMail ParseMail(const std::string& raw);

// The value of the parameter `name` in a header value such as
// `multipart/alternative; boundary="x"`, unquoted; "" when it has none.
std::string HeaderParameter(const std::string& value, const std::string& name);

// The parts of a multipart body, each parsed like a mail. A gtest failure
// unless the body is parts between delimiter lines of the Content-Type's
// boundary, closed by the closing delimiter.
std::vector<ParsedMail> MultipartParts(const ParsedMail& mail);

struct ParsedMail;
// A body decoded by its Content-Transfer-Encoding, base64 or
// quoted-printable (a gtest failure for any other).
std::string DecodedBody(const ParsedMail& part);

// An HTML mail as the library sends it: multipart/alternative of a text/plain
// and a text/html part, in that order, both UTF-8 in base64 or
// quoted-printable (gtest failures otherwise), decoded.
struct Alternatives {
  std::string text;
  std::string html;
};
Alternatives ReadAlternatives(const ParsedMail& mail);

}  // namespace q7::test
