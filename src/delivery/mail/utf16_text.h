#pragma once
// The UTF-16 texts of the C entries, taken over as UTF-8.
#include <string>

namespace q7 {

// A copy of the zero-terminated UTF-16 text at `text` in UTF-8; "" for a null
// pointer. A lone surrogate becomes U+FFFD.
std::string Utf8FromUtf16(const char16_t* text);

}  // namespace q7
