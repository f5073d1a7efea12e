#pragma once
// The Kannel transport: one libcurl handle for the whole run, so that every
// message to the same gateway goes over the one kept-alive connection.
#include <string>

#include <curl/curl.h>

#include "delivery/sms/gateway_url.h"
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

  // Hands `message` to the sendsms interface of `gateway` (a listed one) and
  // waits for the answer, at most `settings.timeout_s` to connect and as long
  // for the whole exchange. No proxy from the environment is used, no
  // redirect followed, nothing traced. Returns kSent, kRefused (an answer
  // that is no accept), kTransportFailure (unreachable, timed out, an HTTP
  // 5xx) or
  // kNoTransport (a URL libcurl cannot use); for every result but kSent,
  // `reason` says why, with the gateway's answer or libcurl's error and
  // without the credentials. Not for concurrent use.
  SmsResult Send(const GatewayUrl& gateway, const SmsMessage& message, const SmsSettings& settings,
                 std::string& reason);

  // Closes the connection; the next Send opens a new one.
  void Close();

 private:
  bool Ready();

  CURL* handle_ = nullptr;
  // Kept from message to message, so that a message allocates nothing new.
  std::string url_;
  std::string answer_;
};

}  // namespace q7::sms
