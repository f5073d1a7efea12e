#include "delivery/mail/mail_session.h"

#include <optional>
#include <utility>

#include "delivery/mail/mail_error_numbers.h"
#include "delivery/mail/mailbox_header.h"
#include "delivery/mail/maildir_transport.h"
#include "platform/mailbox.h"
#include "delivery/mail/mime_message.h"
#include "delivery/mail/smtp_transport.h"
#include "delivery/mail/unique_names.h"
#include "platform/error.h"

namespace q7 {
namespace {

Mailbox SenderOf(const MailSettings& settings) {
  // The made-up address takes the same parse as a configured one, so a host name that ParseMailbox
  // refuses also ends in the throw below.
  std::optional<Mailbox> sender =
      ParseMailbox(settings.from.empty() ? "q7faalert@" + LocalHostName() : settings.from);
  if (!sender) throw Error(mailerr::kInvalidSetting, "The mail sender is not one mailbox");
  return std::move(*sender);
}

std::string MessageIdDomain(const MailSettings& settings, const Mailbox& sender) {
  if (!settings.message_id_domain.empty()) return settings.message_id_domain;
  return std::string(DomainOf(sender.address));
}

std::unique_ptr<MailTransport> OpenTransport(const MailSettings& settings) {
  if (settings.transport == MailTransportKind::kSmtp) return std::make_unique<SmtpTransport>(settings);
  return std::make_unique<MaildirTransport>(settings.maildir);
}

std::string NotAMailboxReason(const std::string& to) {
  return to.empty() ? "no e-mail address" : "the address \"" + to + "\" is not one mailbox";
}

}  // namespace

MailSession::MailSession(const MailSettings& settings)
    : sender_(SenderOf(settings)),
      from_header_(MailboxHeaderValue(sender_)),
      message_id_domain_(MessageIdDomain(settings, sender_)),
      bounce_address_(settings.bounce_address),
      transport_(OpenTransport(settings)),
      reasons_(settings.username, settings.password) {}

SendOutcome MailSession::Send(const std::string& to, const std::string& content_type, std::string subject,
                              std::string_view body, std::string_view receiptToken) {
  Delivery delivery;
  try {
    delivery = Attempt(to, content_type, std::move(subject), body, receiptToken);
  } catch (const Error& failure) {
    delivery = {SendOutcome::kFailed, failure.description()};
  }
  if (delivery.outcome != SendOutcome::kSent) reasons_.Tell(delivery.reason);
  return delivery.outcome;
}

std::string MailSession::EnvelopeSender(std::string_view receiptToken) const {
  if (receiptToken.empty() || bounce_address_.empty()) return sender_.address;
  const std::size_t at = bounce_address_.find('@');
  std::string sender = bounce_address_.substr(0, at);
  return sender.append("+").append(receiptToken).append(bounce_address_.substr(at));
}

Delivery MailSession::Attempt(const std::string& to, const std::string& content_type, std::string subject,
                              std::string_view body, std::string_view receiptToken) {
  std::optional<Mailbox> recipient = ParseMailbox(to);
  if (!recipient) return {SendOutcome::kNotAttempted, NotAMailboxReason(to)};
  std::optional<std::string> media_type = MediaTypeOf(content_type);
  if (!media_type) return {SendOutcome::kNotAttempted, "the content type is not a media type"};
  MailNotice notice{from_header_,       message_id_domain_,     MailboxHeaderValue(*recipient),
                    std::move(subject), std::move(*media_type), body,
                    receiptToken};
  ComposeMessage(notice, message_);
  return transport_->Deliver(EnvelopeSender(receiptToken), recipient->address, message_);
}

}  // namespace q7
