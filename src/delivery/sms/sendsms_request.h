#pragma once
// The GET request that hands one message to Kannel's sendsms interface.
#include <optional>
#include <string>

#include "delivery/sms/sms_message.h"
#include "delivery/sms/sms_settings.h"

namespace q7::sms {

struct SendsmsRequest {
  // The sendsms URL with username, password, to, text, charset and coding
  // added to its query, each value percent-encoded. It holds the password: it
  // goes to libcurl and nowhere else.
  std::string url;
  // Scheme, host and port: requests with the same origin share a connection.
  std::string origin;
};

// The request for `message` to the sendsms URL `sendsms_url`. The number and
// text go as they arrived, in `settings.charset`, which Kannel is told so that
// it converts them; a text with any byte beyond ASCII goes as UCS-2 (coding=2),
// the only coding that carries Chinese, else as GSM 7-bit (coding=0). This
// assumes an ASCII-compatible code page, as every ANSI code page is. Empty when
// `sendsms_url` is no valid http or https URL.
std::optional<SendsmsRequest> BuildSendsmsRequest(const std::string& sendsms_url,
                                                  const SmsMessage& message,
                                                  const SmsSettings& settings);

}  // namespace q7::sms
