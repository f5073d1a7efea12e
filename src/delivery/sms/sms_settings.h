#pragma once
// The settings the loader hands over through ConfigureDelivery, one key at a
// time. Secrets live here and travel only to a listed gateway; nothing prints
// them.
#include <string>
#include <string_view>
#include <vector>

#include "delivery/sms/allowed_gateways.h"

namespace q7::sms {

struct SmsSettings {
  std::string username;
  std::string password;
  // The sender the gateway is told ("from"); empty: the gateway's own.
  std::string sender;
  long timeout_s = 10;
  // The ANSI code page the number and text arrive in.
  std::string charset = "UTF-8";
  // The only gateways and outbox folders a request's server text may name.
  AllowedGateways gateways;
  std::vector<std::string> outbox_dirs;
  // The report receiver's URL (http:// or https://, no query): a message with
  // a receipt token asks the gateway to call it with its delivery reports.
  std::string receipt_url;
};

// Takes `value` for the setting `name` into `settings`. Returns false, leaving
// `settings` as it was, for an unknown name or a value that cannot serve: a
// timeout that is not a whole number of seconds from 1 to 3600, a charset that
// iconv cannot convert from, a "gateways" line that is no acceptable sendsms
// URL (see ParseGatewayUrl), or an "outbox_dirs" line that is empty or has a
// ".." step, or a "receipt_url" that is no http:// or https:// URL without
// query, fragment, blank or control character. The two lists come as one value, one entry per line; an empty
// value is an empty list.
bool ApplySetting(SmsSettings& settings, std::string_view name, std::string_view value);

}  // namespace q7::sms
