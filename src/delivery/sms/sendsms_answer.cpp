#include "delivery/sms/sendsms_answer.h"

namespace q7::sms {

SmsResult ClassifyAnswer(long http_status, std::string_view body) {
  // A server error says nothing about the message: the gateway (or a proxy
  // before it) could not take it now, as when it cannot be reached.
  if (http_status >= 500 && http_status <= 599) return SmsResult::kTransportFailure;
  if (http_status < 200 || http_status > 299) return SmsResult::kRefused;
  size_t start = body.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return SmsResult::kRefused;
  std::string_view answer = body.substr(start);
  bool accepted = answer.starts_with("0:") || answer.starts_with("3:");
  return accepted ? SmsResult::kSent : SmsResult::kRefused;
}

}  // namespace q7::sms
