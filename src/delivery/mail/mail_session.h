#pragma once
// What IniSend opens and CloseSend ends: the sender and the transport that
// every e-mail of the session goes through.
#include <memory>
#include <string>
#include <string_view>

#include "delivery/mail/mail_settings.h"
#include "delivery/mail/mail_transport.h"
#include "delivery/mail/not_sent_reasons.h"
#include "delivery/mail/send_outcome.h"
#include "platform/mailbox.h"

namespace q7 {

class MailSession {
 public:
  // Opens the transport the settings name. The sender is settings.from, or
  // "q7faalert@" and this host when that is empty: its address is the
  // envelope sender, the whole mailbox the From header. Message-IDs end in
  // settings.message_id_domain, else the domain of the sender's address.
  // Throws Error 5 when the sender is not one mailbox (ParseMailbox), and the
  // transport's errors.
  explicit MailSession(const MailSettings& settings);

  // Composes and delivers one e-mail to `to`, one mailbox (ParseMailbox: a
  // plain address, or a display name and the address in angle brackets), in
  // the given media type: the envelope recipient is the address alone, the To
  // header the whole mailbox. `body` (valid UTF-8) is read in place and not
  // kept. kNotAttempted for an address that is not one mailbox or a content
  // type that is not a media type; kFailed
  // when the library could not write or send it. Every outcome but kSent
  // tells its reason (NotSentReasons).
  // With a `receiptToken` (IsReceiptTokenText) the Message-ID begins with it
  // and, with settings.bounce_address local@domain, the envelope sender is
  // local+TOKEN@domain, so that a bounce names the mail.
  SendOutcome Send(const std::string& to, const std::string& content_type, std::string subject,
                   std::string_view body, std::string_view receiptToken = {});

 private:
  Delivery Attempt(const std::string& to, const std::string& content_type, std::string subject,
                   std::string_view body, std::string_view receiptToken);
  std::string EnvelopeSender(std::string_view receiptToken) const;

  Mailbox sender_;
  std::string from_header_;
  std::string message_id_domain_;
  std::string bounce_address_;
  std::unique_ptr<MailTransport> transport_;
  NotSentReasons reasons_;
  // The message in hand, its buffer kept from mail to mail.
  std::string message_;
};

}  // namespace q7
