/*
 * Splits without copying: "123,a,b" gives the number "123" and the text "a,b", while "123," gives
 * an empty text.
 */
#include "delivery/sms/sms_message.h"

namespace q7::sms {

std::optional<SmsMessage> SplitMessage(const char* message) {
  if (message == nullptr) return std::nullopt;
  std::string_view whole(message);
  size_t comma = whole.find(',');
  if (comma == std::string_view::npos || comma == 0) return std::nullopt;
  return SmsMessage{whole.substr(0, comma), whole.substr(comma + 1)};
}

}  // namespace q7::sms
