#pragma once
// The suite's SMS gateway object as the alert creates it: by this class name,
// once per run before it sends SMS. The alert calls nothing on it; the SMS
// library does the sending.
#include <string_view>

namespace q7 {

inline constexpr std::string_view kSmsGatewayClassName = "SMSGATE.SmsGateInterface";

}  // namespace q7
