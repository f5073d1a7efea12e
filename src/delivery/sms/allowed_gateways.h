#pragma once
// The Kannel gateways the settings allow: a request's sendsms URL is used only
// when it names one of them, so that the credentials and the messages go
// nowhere else.
#include <string>
#include <string_view>
#include <vector>

#include "delivery/sms/gateway_url.h"

namespace q7::sms {

class AllowedGateways {
 public:
  // Replaces the list. An empty list allows no gateway.
  void Set(std::vector<GatewayUrl> gateways);

  // The listed gateway that the request's sendsms URL `url` names, or nullptr
  // when it names none (or is no acceptable URL). The answer for the last URL
  // asked about is kept, since a run asks about the same one for every
  // message. The pointer stays valid until the next Set.
  const GatewayUrl* Match(std::string_view url);

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  std::vector<GatewayUrl> gateways_;
  bool remembered_ = false;
  std::string last_url_;
  size_t last_match_ = kNone;  // an index into gateways_
};

}  // namespace q7::sms
