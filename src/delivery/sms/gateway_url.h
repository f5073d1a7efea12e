#pragma once
// A Kannel sendsms URL reduced to what decides where a message and the
// credentials go: scheme, host, port and path.
#include <optional>
#include <string>
#include <string_view>

namespace q7::sms {

struct GatewayUrl {
  // "http://127.0.0.1:13013/cgi-bin/sendsms": scheme and host in lower case,
  // the port always written (the scheme's default when the URL has none), the
  // path with its dot segments resolved and otherwise as written. Two URLs
  // name the same gateway exactly when their keys are equal; the key is also
  // the URL that messages are sent to.
  std::string key;
};

// The gateway that `url` names. Empty when `url` is no http or https URL
// (control characters, blanks and a missing host included), or when it carries
// a user name or password, a query or a fragment: credentials come from the
// settings alone, and a query would mix the request's parameters with ours.
std::optional<GatewayUrl> ParseGatewayUrl(std::string_view url);

}  // namespace q7::sms
