#include "delivery/sms/sms_entries.h"

#include <string_view>

#include "delivery/sms/library_state.h"
#include "delivery/sms/sms_delivery.h"
#include "delivery/sms/sms_settings.h"
#include "platform/receipt_token_text.h"

using q7::sms::LibraryState;
using q7::sms::SmsResult;
using q7::sms::TheLibraryState;

extern "C" int32_t SMSCall(char* server, char* /*unused*/, const char* message) {
  try {
    LibraryState& state = TheLibraryState();
    // Held through the send as well, so a slow gateway keeps other callers waiting.
    std::lock_guard<std::mutex> hold(state.lock);
    return static_cast<int32_t>(q7::sms::DeliverSms(state, server, message));
  } catch (...) {
    // An exception such as std::bad_alloc must not reach a C caller.
    return static_cast<int32_t>(SmsResult::kTransportFailure);
  }
}

extern "C" int32_t ConfigureDelivery(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return 0;
  try {
    LibraryState& state = TheLibraryState();
    std::lock_guard<std::mutex> hold(state.lock);
    // A refused value returns here, before the open outbox files are touched.
    if (!q7::sms::ApplySetting(state.settings, name, value)) return 0;
    // Files opened under the folders listed before must not outlive them.
    if (std::string_view(name) == "outbox_dirs") state.outbox.Close();
    return 1;
  } catch (...) {
    return 0;
  }
}

extern "C" int32_t SetReceiptToken(const char* token) {
  try {
    LibraryState& state = TheLibraryState();
    std::lock_guard<std::mutex> hold(state.lock);
    const std::string_view text = token ? token : "";
    state.receipt_token.clear();
    if (text.empty()) return 1;
    if (!q7::IsReceiptTokenText(text)) return 0;
    state.receipt_token = text;
    return 1;
  } catch (...) {
    return 0;
  }
}

extern "C" int32_t SyncDelivery() {
  try {
    LibraryState& state = TheLibraryState();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.SyncOutbox() ? 1 : static_cast<int32_t>(SmsResult::kTransportFailure);
  } catch (...) {
    return static_cast<int32_t>(SmsResult::kTransportFailure);
  }
}

extern "C" int32_t CloseDelivery() {
  LibraryState& state = TheLibraryState();
  std::lock_guard<std::mutex> hold(state.lock);
  state.EndRun();
  return 1;
}
