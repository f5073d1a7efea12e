/*
 * Looks a URL up by its normalised key and keeps the last answer as an index, misses included.
 */
#include "delivery/sms/allowed_gateways.h"

namespace q7::sms {

void AllowedGateways::Set(std::vector<GatewayUrl> gateways) {
  gateways_ = std::move(gateways);
  // The kept index belongs to the old list and could lie past the new one's end.
  remembered_ = false;
}

const GatewayUrl* AllowedGateways::Match(std::string_view url) {
  if (!remembered_ || url != last_url_) {
    last_match_ = kNone;
    if (auto named = ParseGatewayUrl(url)) {
      for (size_t i = 0; i < gateways_.size() && last_match_ == kNone; ++i) {
        if (gateways_[i].key == named->key) last_match_ = i;
      }
    }
    last_url_.assign(url);
    remembered_ = true;
  }
  return last_match_ == kNone ? nullptr : &gateways_[last_match_];
}

}  // namespace q7::sms
