#pragma once
// The GET request that hands one message to Kannel's sendsms interface.
#include <string>

#include "delivery/sms/gateway_url.h"
#include "delivery/sms/sms_message.h"
#include "delivery/sms/sms_settings.h"

namespace q7::sms {

// Appends to `url` the request for `message` at `gateway`: the gateway's URL
// with username, password, from (only when a sender is set), to, text, charset
// and coding as its query (and, for a message with a receipt token and a
// receipt_url set, dlr-mask and dlr-url: kannel_report_query.h), each value percent-encoded as curl_easy_escape
// does. It holds the password: it goes to libcurl and nowhere else.
//
// The number and text go as they arrived, in `settings.charset`, which Kannel
// is told so that it converts them; a text with any byte beyond ASCII goes as
// UCS-2 (coding=2), the only coding that carries Chinese, else as GSM 7-bit
// (coding=0). This assumes an ASCII-compatible code page, as every ANSI code
// page is. A text too long for one SMS is split by Kannel into concatenated
// parts, when its sendsms-user allows it.
void AppendSendsmsUrl(std::string& url, const GatewayUrl& gateway, const SmsMessage& message,
                      const SmsSettings& settings);

}  // namespace q7::sms
