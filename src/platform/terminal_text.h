#pragma once
// Text from the databases, the request or an engine, made safe to print: a
// row value reaches a terminal, a journal or a log reader that may act on
// escape sequences or reorder what follows. Every line the program prints
// from data passes TerminalText.
#include <cstddef>
#include <string>
#include <string_view>

namespace q7 {

// `text` with every C0 control, DEL, C1 control, byte that is not part of a
// well-formed UTF-8 sequence (overlong forms, surrogates and code points past
// U+10FFFF included) and bidirectional control (U+202A to U+202E, U+2066 to
// U+2069) replaced by one '?'. Everything else is kept byte for byte.
std::string TerminalText(std::string_view text);

// The columns that `shown`, a result of TerminalText, takes on a terminal:
// two for an East Asian wide or full-width character, one for any other.
size_t TerminalWidth(std::string_view shown);

}  // namespace q7
