#pragma once
// JSON strings written straight to a stream, for texts too large to copy.
#include <ostream>
#include <string_view>

namespace q7 {

// Writes `text` to `out` as a quoted JSON string, copied run by run between
// the bytes that need escaping: '"' and '\' escaped, \b \f \n \r \t for those
// controls, \u00xx for the other controls below 0x20, UTF-8 characters as they
// are, and U+FFFD for each byte that does not belong to a valid character.
// Holds no copy of the text.
void WriteJsonString(std::ostream& out, std::string_view text);

}  // namespace q7
