#pragma once
// The way a composed message leaves the library: a Maildir outbox or an SMTP
// server. One transport is one session, from IniSend to CloseSend.
#include <string>

#include "delivery/mail/send_outcome.h"

namespace q7 {

class MailTransport {
 public:
  virtual ~MailTransport() = default;

  // Delivers `message` (a whole RFC 5322 message) with envelope sender `from`
  // and the one recipient `to`, both plain mailboxes. Returns what the far end
  // made of it, with the reason when it is not kSent; throws Error when the
  // library itself could not do its part. Keeps nothing of its arguments.
  virtual Delivery Deliver(const std::string& from, const std::string& to,
                           const std::string& message) = 0;
};

}  // namespace q7
