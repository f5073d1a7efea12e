#pragma once
// The settings of the mail library, as ConfigureDelivery hands them over.
#include <string>
#include <string_view>

namespace q7 {

enum class MailTransportKind { kMaildir, kSmtp };

struct MailSettings {
  MailTransportKind transport = MailTransportKind::kMaildir;
  std::string maildir;
  std::string url;
  std::string from;      // a mailbox, display name allowed; empty: a sender of this host is made up
  std::string message_id_domain;  // empty: the domain of the sender's address
  // local@domain: a mail with a receipt token goes from local+TOKEN@domain;
  // empty: from the sender's address, as every other mail.
  std::string bounce_address;
  std::string username;  // empty: no AUTH
  std::string password;  // a secret: never logged, never put into any text
  long timeout_s = 10;
};

// Stores `value` under `name`. False for an unknown name or a value the name
// cannot take; `settings` is unchanged then.
bool ApplyMailSetting(MailSettings& settings, std::string_view name, std::string_view value);

}  // namespace q7
