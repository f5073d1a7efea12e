#pragma once
// Everything the mail library remembers between calls of its C entries, which
// carry no context of their own: the settings that ConfigureDelivery stored
// and the session that IniSend opened. There is exactly one, for the whole
// process; the entries are its only users and hold `lock` for a whole call.
#include <memory>
#include <mutex>
#include <string>

#include "delivery/mail/mail_session.h"
#include "delivery/mail/mail_settings.h"

namespace q7 {

struct LibraryState {
  std::mutex lock;
  MailSettings settings;
  std::unique_ptr<MailSession> session;  // null outside IniSend .. CloseSend
  // The next send's receipt token (SetReceiptToken); that send takes it.
  std::string receipt_token;
};

// The one state, made on first use. A session still open when the library is
// unloaded is closed then.
LibraryState& TheLibraryState();

}  // namespace q7
