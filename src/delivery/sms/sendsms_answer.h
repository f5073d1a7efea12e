#pragma once
// What Kannel's sendsms answer means for the message.
#include <string_view>

#include "delivery/sms/sms_result.h"

namespace q7::sms {

// kSent for a 2xx status whose body starts (after blanks) with Kannel's accept
// codes "0:" (accepted for delivery) or "3:" (queued for later delivery);
// kTransportFailure for a 5xx status (a gateway that cannot take messages
// now, a proxy before it that cannot reach it), whatever the body; kRefused
// for any other status or body, redirects included, which are never followed.
SmsResult ClassifyAnswer(long http_status, std::string_view body);

}  // namespace q7::sms
