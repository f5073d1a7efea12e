#pragma once
// One message as the caller hands it over: "number,text" in one string.
#include <optional>
#include <string_view>

namespace q7::sms {

// Both parts point into the caller's string, which outlives the call.
struct SmsMessage {
  std::string_view number;
  std::string_view text;  // may itself hold commas
  // With delivery receipts: the message's token (IsReceiptTokenText), for
  // which the gateway is asked for delivery reports; empty: none.
  std::string_view receipt_token = {};
};

// Splits `message` at its first comma. Empty when there is nothing to send: no
// message, no comma (a message without text tells the operator nothing), or an
// empty number. The number is taken as it stands, blanks included: what makes
// a number the gateway's business.
std::optional<SmsMessage> SplitMessage(const char* message);

}  // namespace q7::sms
