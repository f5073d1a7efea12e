#pragma once
// The Kannel transport: one libcurl handle for the whole run, so that every
// message to the same gateway goes over the one kept-alive connection.
#include <string>

#include <curl/curl.h>

#include "delivery/sms/sms_message.h"
#include "delivery/sms/sms_result.h"
#include "delivery/sms/sms_settings.h"

namespace q7::sms {

class KannelClient {
 public:
  KannelClient() = default;
  ~KannelClient();
  KannelClient(const KannelClient&) = delete;
  KannelClient& operator=(const KannelClient&) = delete;

  // Hands `message` to the sendsms interface at `sendsms_url` and waits for
  // the answer, at most `settings.timeout_s` to connect and as long for the
  // whole exchange. A gateway on another scheme, host or port than the last
  // gets a fresh handle. No proxy from the environment is used, no redirect
  // followed, nothing traced. Returns kSent, kRefused (an answer that is no
  // accept), kTransportFailure (unreachable, timed out) or kNoTransport (no
  // usable URL). Not for concurrent use.
  SmsResult Send(const std::string& sendsms_url, const SmsMessage& message,
                 const SmsSettings& settings);

 private:
  CURL* HandleFor(const std::string& origin);

  CURL* handle_ = nullptr;
  std::string origin_;
};

}  // namespace q7::sms
