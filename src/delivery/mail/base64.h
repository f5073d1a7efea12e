#pragma once
// Base64 (RFC 4648) for header words and message bodies.
#include <cstddef>
#include <string>
#include <string_view>

namespace q7 {

// `data` in base64, on one line.
std::string Base64(std::string_view data);

// `data` in base64 as a MIME body: lines of `line_length` characters (the last
// one shorter), each ended by CRLF. Empty data gives an empty text.
std::string Base64Lines(std::string_view data, std::size_t line_length = 76);

}  // namespace q7
