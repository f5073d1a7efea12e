#pragma once
// Reading a mail header as a person would see it.
#include <string>

namespace q7 {

// The readable form of a header value encoded per RFC 2047 (B or Q words);
// blanks between two adjacent encoded words vanish.
std::string DecodeMimeHeader(const std::string& value);

// Base64 text as bytes; line breaks, padding and other characters outside the
// alphabet are skipped.
std::string Base64Decode(const std::string& text);

// Quoted-printable text as bytes: "=" at the end of a line joins it to the
// next, =XX is the byte XX, a line break stays CRLF; an "=" that starts
// neither stays as it is.
std::string QuotedPrintableDecode(const std::string& text);

// A MIME body decoded by its Content-Transfer-Encoding: "base64",
// "quoted-printable", or any other as it stands.
std::string DecodeBody(const std::string& body, const std::string& encoding);

}  // namespace q7
