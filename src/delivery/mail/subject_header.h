#pragma once
// The Subject of a message as a header value that any reader takes back to
// the same text and that can never start a header of its own.
#include <string>
#include <string_view>

namespace q7 {

// The value to write after "Subject: " for the UTF-8 text `subject`. Line
// breaks and other control characters become blanks first. Short printable
// ASCII stays as it is; anything else becomes RFC 2047 encoded words
// (=?UTF-8?B?...?=), each holding whole characters, folded onto lines of at
// most 78 characters with CRLF and a blank.
std::string SubjectHeaderValue(std::string_view subject);

// The UTF-8 text `text` as RFC 2047 encoded words (=?UTF-8?B?...?=) of at
// most 42 bytes each, holding whole characters, separated by `separator`.
std::string EncodedWords(std::string_view text, std::string_view separator);

}  // namespace q7
