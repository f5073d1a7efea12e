#pragma once
// The request's recipient filter is an SQL condition that becomes part of the
// statement text. It is placed in parentheses, and only a text that cannot
// reach outside them is accepted: parentheses balanced outside string
// literals, no statement separator, no comment opener, no open literal.
#include <string>

namespace q7 {

// Throws Error 5 naming the fault when `filter` could end its parentheses or
// the statement.
void CheckRecipientFilter(const std::string& filter);

}  // namespace q7
