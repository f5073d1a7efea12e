#pragma once
// The longest wait for a mail or SMS server that a delivery library accepts.
// The host's settings table and both libraries check against this one bound,
// so that a value the host lets through is never refused by a library.
#include <charconv>
#include <string_view>

namespace q7 {

constexpr long kLongestDeliveryTimeoutS = 3600;

// A library's "timeout_s" value: whole seconds, 1 to the longest, nothing
// around the digits. Leaves `seconds` alone and returns false otherwise.
inline bool ParseDeliveryTimeout(std::string_view value, long& seconds) {
  long parsed = 0;
  const char* end = value.data() + value.size();
  auto [stop, failure] = std::from_chars(value.data(), end, parsed);
  if (failure != std::errc() || stop != end || parsed < 1 || parsed > kLongestDeliveryTimeoutS) return false;
  seconds = parsed;
  return true;
}

}  // namespace q7
