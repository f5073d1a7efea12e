#include "delivery/sms/sms_settings.h"

#include <charconv>

#include "delivery/sms/code_page.h"

namespace q7::sms {
namespace {

constexpr long kLongestTimeoutS = 3600;

bool ApplyTimeout(SmsSettings& settings, std::string_view value) {
  long seconds = 0;
  const char* end = value.data() + value.size();
  auto [stop, failure] = std::from_chars(value.data(), end, seconds);
  if (failure != std::errc() || stop != end || seconds < 1 || seconds > kLongestTimeoutS) {
    return false;
  }
  settings.timeout_s = seconds;
  return true;
}

bool ApplyCharset(SmsSettings& settings, std::string_view value) {
  std::string charset(value);
  if (!CanConvertToUtf8(charset)) return false;
  settings.charset = std::move(charset);
  return true;
}

}  // namespace

bool ApplySetting(SmsSettings& settings, std::string_view name, std::string_view value) {
  if (name == "username") {
    settings.username = value;
    return true;
  }
  if (name == "password") {
    settings.password = value;
    return true;
  }
  if (name == "timeout_s") return ApplyTimeout(settings, value);
  if (name == "charset") return ApplyCharset(settings, value);
  return false;
}

}  // namespace q7::sms
