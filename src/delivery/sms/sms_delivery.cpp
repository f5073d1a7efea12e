#include "delivery/sms/sms_delivery.h"

#include "delivery/sms/server_text.h"
#include "delivery/sms/sms_message.h"
#include "delivery/sms/sms_outbox.h"

namespace q7::sms {

SmsResult DeliverSms(LibraryState& state, const char* server, const char* message) {
  ServerTarget target = ParseServerText(server ? server : "");
  if (target.transport == Transport::kNone) return SmsResult::kNoTransport;
  auto parts = SplitMessage(message);
  if (!parts) return SmsResult::kNothingToSend;
  if (target.transport == Transport::kOutbox) {
    return AppendToOutbox(target.where, *parts, server, state.settings.charset);
  }
  return state.kannel.Send(target.where, *parts, state.settings);
}

}  // namespace q7::sms
