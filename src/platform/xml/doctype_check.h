#pragma once
// Requests carry no DTD. libxml2 applies every attribute default of a DOCTYPE
// to every element it names, at a cost that grows with their product (a
// 79 KB text keeps it busy for over a minute), and a request has no use for
// declarations; so a DOCTYPE is found before libxml2 sees the text.
#include <string_view>

namespace q7 {

// True when `text` has markup before its first element that begins with "<!"
// and is not a comment: a DOCTYPE in whatever letter case, or text that is not
// well-formed anyway. Comments and processing instructions before the root
// are read as XML reads them, so a "<!" inside them does not count.
bool HasMarkupDeclarationBeforeRoot(std::string_view text);

}  // namespace q7
