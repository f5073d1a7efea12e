#pragma once
// A request's account or year as part of a file name (the run lock, the
// metrics file): bytes outside [A-Za-z0-9_-] are written as %XX, so that no
// request text can name another folder or file ("/", "..").
#include <string>
#include <string_view>

namespace q7 {

std::string FileNamePart(std::string_view text);

}  // namespace q7
