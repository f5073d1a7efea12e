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

}  // namespace q7
