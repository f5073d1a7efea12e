#include "delivery/mail/mail_settings.h"

#include "platform/delivery_timeout.h"
#include "platform/mailbox.h"

namespace q7 {
namespace {

bool ApplyTransport(MailSettings& settings, std::string_view value) {
  if (value == "maildir") {
    settings.transport = MailTransportKind::kMaildir;
  } else if (value == "smtp") {
    settings.transport = MailTransportKind::kSmtp;
  } else {
    return false;
  }
  return true;
}

bool ApplyMessageIdDomain(MailSettings& settings, std::string_view value) {
  // An empty value is let through because it clears the field and brings back the sender's own
  // domain.
  if (!value.empty() && !IsMailDomain(value)) return false;
  settings.message_id_domain.assign(value);
  return true;
}

// A plain mailbox whose local part has no "+": the token follows one.
bool ApplyBounceAddress(MailSettings& settings, std::string_view value) {
  if (!value.empty() &&
      (!IsSingleMailbox(value) || value.substr(0, value.find('@')).find('+') != std::string_view::npos)) {
    return false;
  }
  settings.bounce_address.assign(value);
  return true;
}

}  // namespace

bool ApplyMailSetting(MailSettings& settings, std::string_view name, std::string_view value) {
  if (name == "transport") return ApplyTransport(settings, value);
  if (name == "timeout_s") return ParseDeliveryTimeout(value, settings.timeout_s);
  if (name == "message_id_domain") return ApplyMessageIdDomain(settings, value);
  if (name == "bounce_address") return ApplyBounceAddress(settings, value);
  std::string* text = name == "maildir"    ? &settings.maildir
                      : name == "url"      ? &settings.url
                      : name == "from"     ? &settings.from
                      : name == "username" ? &settings.username
                      : name == "password" ? &settings.password
                                           : nullptr;
  if (text == nullptr) return false;
  text->assign(value);
  return true;
}

}  // namespace q7
