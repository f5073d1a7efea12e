// The C entries of the mail library (see postlink.h). Each one holds the
// library state's lock for the whole call and lets no exception out.
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "delivery/mail/library_state.h"
#include "delivery/mail/not_sent_reasons.h"
#include "delivery/mail/postlink.h"
#include "delivery/mail/send_outcome.h"
#include "platform/error.h"
#include "platform/receipt_token_text.h"
#include "platform/text_codec.h"

namespace {

constexpr int32_t kEmailNow = 3;

int32_t ResultOf(q7::SendOutcome outcome) { return static_cast<int32_t>(outcome); }

// A copy of a short text the caller passed, which the library keeps no longer
// than the call; a null pointer stands for the empty text.
std::string Utf8FromUtf16(const char16_t* text) { return text ? q7::Utf16ToUtf8(text) : ""; }

std::string_view Utf8OrEmpty(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// One e-mail through the open session, the texts in UTF-8; `content` is read
// in place when it is valid UTF-8, as a copy with U+FFFD for each bad byte
// when it is not.
int32_t SendUtf8(int32_t sendType, std::string address, std::string contentType, std::string subject,
                 std::string_view content) {
  if (sendType != kEmailNow) return ResultOf(q7::SendOutcome::kNotAttempted);
  std::string replaced;
  if (!q7::IsValidUtf8(content)) {
    replaced = q7::ValidUtf8(content);
    content = replaced;
  }
  q7::LibraryState& state = q7::TheLibraryState();
  std::lock_guard<std::mutex> hold(state.lock);
  const std::string token = std::move(state.receipt_token);
  state.receipt_token.clear();
  if (!state.session) return ResultOf(q7::SendOutcome::kNotAttempted);
  return ResultOf(state.session->Send(q7::ValidUtf8(address),
                                      q7::ValidUtf8(contentType),
                                      q7::ValidUtf8(subject), content, token));
}

}  // namespace

Q7_MAIL_ENTRY int32_t ConfigureDelivery(const char* name, const char* value) {
  try {
    if (name == nullptr) return 0;
    q7::LibraryState& state = q7::TheLibraryState();
    std::lock_guard<std::mutex> hold(state.lock);
    return q7::ApplyMailSetting(state.settings, name, value == nullptr ? "" : value) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

Q7_MAIL_ENTRY int32_t IniSend(void) {
  try {
    q7::LibraryState& state = q7::TheLibraryState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.session.reset();
    try {
      state.session = std::make_unique<q7::MailSession>(state.settings);
    } catch (const q7::Error& failure) {
      // Every mail of the run will be "not sent": the reason is told once, here.
      q7::NotSentReasons(state.settings.username, state.settings.password).Tell(failure.description());
      return 0;
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

Q7_MAIL_ENTRY int32_t Warn_NoFile(int32_t sendType, const char16_t* address, const char16_t* contentType,
                                  const char16_t* content, const char16_t* subject, const char16_t*) {
  try {
    if (sendType != kEmailNow) return ResultOf(q7::SendOutcome::kNotAttempted);
    // One UTF-8 copy of the body: everything after works on UTF-8.
    const std::string body = Utf8FromUtf16(content);
    return SendUtf8(sendType, Utf8FromUtf16(address), Utf8FromUtf16(contentType), Utf8FromUtf16(subject),
                    body);
  } catch (...) {
    return ResultOf(q7::SendOutcome::kFailed);
  }
}

Q7_MAIL_ENTRY int32_t Warn_NoFileUtf8(int32_t sendType, const char* address, const char* contentType,
                                      const char* content, const char* subject, const char*) {
  try {
    return SendUtf8(sendType, std::string(Utf8OrEmpty(address)), std::string(Utf8OrEmpty(contentType)),
                    std::string(Utf8OrEmpty(subject)), Utf8OrEmpty(content));
  } catch (...) {
    return ResultOf(q7::SendOutcome::kFailed);
  }
}

Q7_MAIL_ENTRY int32_t SetReceiptToken(const char* token) {
  try {
    q7::LibraryState& state = q7::TheLibraryState();
    std::lock_guard<std::mutex> hold(state.lock);
    const std::string_view text = Utf8OrEmpty(token);
    state.receipt_token.clear();
    if (text.empty()) return 1;
    if (!q7::IsReceiptTokenText(text)) return 0;
    state.receipt_token = text;
    return 1;
  } catch (...) {
    return 0;
  }
}

Q7_MAIL_ENTRY int32_t CloseSend(void) {
  try {
    q7::LibraryState& state = q7::TheLibraryState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.session.reset();
  } catch (...) {
  }
  return 1;
}
