#pragma once
// The SQL files of schema/, built into the program.
#include <string_view>

namespace q7 {

// The text of schema/NAME.sql ("system", "account", "demo_system",
// "demo_account"), or "" for another name.
std::string_view EmbeddedSql(std::string_view name);

}  // namespace q7
