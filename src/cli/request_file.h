#pragma once
// The request document a command reads: a file, or standard input for "-".
#include <cstddef>
#include <string>

namespace q7 {

// At most `limit` + 1 bytes of `source`: anything longer is refused by the
// XML layer anyway, and must not fill the memory first. Throws Error 53 for a
// file that cannot be opened and 5 for a folder.
std::string ReadRequest(const std::string& source, size_t limit);

}  // namespace q7
