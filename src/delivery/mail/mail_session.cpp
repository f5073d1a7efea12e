#include "delivery/mail/mail_session.h"

#include <optional>
#include <utility>

#include "delivery/mail/mail_error_numbers.h"
#include "delivery/mail/maildir_transport.h"
#include "delivery/mail/mailbox.h"
#include "delivery/mail/mime_message.h"
#include "delivery/mail/smtp_transport.h"
#include "delivery/mail/unique_names.h"
#include "platform/error.h"

namespace q7 {
namespace {

std::string SenderOf(const MailSettings& settings) {
  std::string from = settings.from.empty() ? "q7faalert@" + LocalHostName() : settings.from;
  if (!IsSingleMailbox(from)) throw Error(mailerr::kInvalidSetting, "The mail sender is not one mailbox");
  return from;
}

std::unique_ptr<MailTransport> OpenTransport(const MailSettings& settings) {
  if (settings.transport == MailTransportKind::kSmtp) return std::make_unique<SmtpTransport>(settings);
  return std::make_unique<MaildirTransport>(settings.maildir);
}

}  // namespace

MailSession::MailSession(const MailSettings& settings)
    : from_(SenderOf(settings)), transport_(OpenTransport(settings)) {}

SendOutcome MailSession::Send(const std::string& to, const std::string& content_type, std::string subject,
                              std::string body) {
  std::optional<std::string> media_type = MediaTypeOf(content_type);
  if (!IsSingleMailbox(to) || !media_type) return SendOutcome::kNotAttempted;
  MailNotice notice{from_, to, std::move(subject), std::move(*media_type), std::move(body)};
  return transport_->Deliver(from_, to, ComposeMessage(notice));
}

}  // namespace q7
