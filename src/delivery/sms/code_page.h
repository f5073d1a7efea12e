#pragma once
// Text in the caller's ANSI code page, turned into UTF-8 for the outbox.
#include <optional>
#include <string>
#include <string_view>

namespace q7::sms {

// True when iconv knows `charset` as a source for UTF-8.
bool CanConvertToUtf8(const std::string& charset);

// `text` converted from `charset` to UTF-8; every byte that does not start a
// valid character of `charset` becomes "?". Empty when iconv cannot open the
// conversion at all.
std::optional<std::string> ToUtf8(std::string_view text, const std::string& charset);

}  // namespace q7::sms
