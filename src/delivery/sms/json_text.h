#pragma once
// JSON strings written straight into a line buffer, byte for byte as
// nlohmann::json's dump writes them without ASCII escaping.
#include <string>
#include <string_view>

namespace q7::sms {

// Appends `utf8` (valid UTF-8) as a quoted JSON string: '"' and '\' escaped,
// \b \f \n \r \t for those controls, \u00xx (lower-case hex) for the other
// controls below 0x20, every other byte as it is.
void AppendJsonString(std::string& out, std::string_view utf8);

// AppendJsonString for a text that is meant to be UTF-8, checked in the same
// pass: true when it is valid; false, with `out` as it was, when it is not.
bool AppendCheckedJsonString(std::string& out, std::string_view text);

}  // namespace q7::sms
