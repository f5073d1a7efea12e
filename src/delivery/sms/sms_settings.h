#pragma once
// The settings the loader hands over through ConfigureDelivery, one key at a
// time. Secrets live here and travel only to the gateway; nothing prints them.
#include <string>
#include <string_view>

namespace q7::sms {

struct SmsSettings {
  std::string username;
  std::string password;
  long timeout_s = 10;
  // The ANSI code page the number and text arrive in.
  std::string charset = "UTF-8";
};

// Takes `value` for the setting `name` into `settings`. Returns false, leaving
// `settings` as it was, for an unknown name or a value that cannot serve: a
// timeout that is not a whole number of seconds from 1 to 3600, or a charset
// that iconv cannot convert from.
bool ApplySetting(SmsSettings& settings, std::string_view name, std::string_view value);

}  // namespace q7::sms
