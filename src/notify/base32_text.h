#pragma once
// Base32 (RFC 4648 alphabet) in lower case, without padding: a text that
// survives a URL, a mailbox's local part and a server that folds case.
#include <optional>
#include <string>
#include <string_view>

namespace q7 {

std::string Base32Text(std::string_view bytes);

// The bytes of a Base32Text (either letter case), nullopt for a text that
// none gives.
std::optional<std::string> FromBase32Text(std::string_view text);

}  // namespace q7
