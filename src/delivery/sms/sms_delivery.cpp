#include "delivery/sms/sms_delivery.h"

#include <string>
#include <string_view>

#include "delivery/sms/code_page.h"
#include "delivery/sms/listed_folder.h"
#include "delivery/sms/server_text.h"
#include "delivery/sms/sms_message.h"
#include "platform/text_codec.h"

namespace q7::sms {
namespace {

// The message as a gateway told its charset may take it: a caller hands
// UTF-8 over unchecked, so invalid bytes become "?" here, as the outbox
// replaces them. `number` and `text` hold a replaced field.
SmsMessage ValidForCharset(const SmsMessage& message, const std::string& charset,
                           std::string& number, std::string& text) {
  // Only UTF-8 is checked here; bytes in any other code page go on as they came.
  if (!IsUtf8Name(charset)) return message;
  SmsMessage valid = message;
  // The replaced text is stored in the caller's string first and the view then set to it, so
  // `number` and `text` must live as long as the returned message.
  if (!IsValidUtf8(message.number)) valid.number = number = EncodeText(message.number, charset);
  if (!IsValidUtf8(message.text)) valid.text = text = EncodeText(message.text, charset);
  return valid;
}

SmsResult ToKannel(LibraryState& state, std::string_view server, const ServerTarget& target,
                   const std::optional<SmsMessage>& message) {
  // The request's URL serves only for this lookup; what is sent to is the listed entry it matched.
  const GatewayUrl* gateway = state.settings.gateways.Match(target.where);
  if (!gateway) {
    const std::string shown = ServerTextToShow(server);
    const bool cut = shown.size() != target.where.size();
    state.notes.Tell("SMS gateway refused, nothing sent to it: " + shown +
                     (cut ? " (a request's sendsms URL may carry no user name, query or fragment)"
                          : " is not in [sms] gateways"));
    return SmsResult::kNotAllowed;
  }
  // This comes after the lookup, so that an unlisted gateway is reported even when the message is
  // empty.
  if (!message) return SmsResult::kNothingToSend;
  std::string number, text;
  const SmsMessage sendable = ValidForCharset(*message, state.settings.charset, number, text);
  std::string reason;
  SmsResult result = state.kannel.Send(*gateway, sendable, state.settings, reason);
  if (result != SmsResult::kSent) state.notes.Tell(reason);
  return result;
}

SmsResult ToOutbox(LibraryState& state, std::string_view server, const ServerTarget& target,
                   const std::optional<SmsMessage>& message) {
  const SmsSettings& settings = state.settings;
  // Without a message only the check runs, so no folder or file is made for a call that writes
  // nothing.
  if (!message) {
    const std::string refusal = ListedFolderRefusal(target.where, settings.outbox_dirs);
    if (refusal.empty()) return SmsResult::kNothingToSend;
    state.notes.Tell("SMS outbox refused, nothing written: " + std::string(target.where) + ": " +
                     refusal);
    return SmsResult::kNotAllowed;
  }
  std::string reason;
  // Append checks the folder when it opens the file. Later messages for the same folder text use
  // the open descriptor without a new check, until the outbox is closed or a write fails.
  SmsResult result = state.outbox.Append(target.where, settings.outbox_dirs, *message, server,
                                         settings.charset, reason);
  if (result == SmsResult::kNotAllowed) {
    state.notes.Tell("SMS outbox refused, nothing written: " + std::string(target.where) + ": " +
                     reason);
  } else if (result != SmsResult::kSent) {
    state.notes.Tell("SMS not written to the outbox " + std::string(target.where) + ": " + reason);
  }
  return result;
}

}  // namespace

SmsResult DeliverSms(LibraryState& state, const char* server, const char* message) {
  const std::string token = std::move(state.receipt_token);
  state.receipt_token.clear();
  std::string_view server_text = server ? server : "";
  ServerTarget target = state.servers.Read(server_text);
  if (target.transport == Transport::kNone) return SmsResult::kNoTransport;
  auto parts = SplitMessage(message);
  if (parts) parts->receipt_token = token;
  if (target.transport == Transport::kOutbox) return ToOutbox(state, server_text, target, parts);
  return ToKannel(state, server_text, target, parts);
}

}  // namespace q7::sms
