#pragma once
// An SMTP server reached through one libcurl easy handle, which keeps the
// connection open from one message to the next.
#include <string>

#include "delivery/mail/mail_settings.h"
#include "delivery/mail/mail_transport.h"

#include <curl/curl.h>

namespace q7 {

class SmtpTransport : public MailTransport {
 public:
  // Prepares the handle for settings.url (smtp:// or smtps:// only), with
  // STARTTLS whenever the server offers it and AUTH when a username is set.
  // Credentials go to a server that is not on this machine only over TLS.
  // No connection is made yet. Throws Error 5 for a URL that names no SMTP
  // server, 51 when libcurl refuses an option.
  explicit SmtpTransport(const MailSettings& settings);
  ~SmtpTransport() override;  // QUIT and disconnect
  SmtpTransport(const SmtpTransport&) = delete;
  SmtpTransport& operator=(const SmtpTransport&) = delete;

  // One SMTP transaction. A connection that the server dropped since the last
  // message is made again once. The reason of a mail not sent is the server's
  // failure reply, or libcurl's words for a connection that failed or timed
  // out, after the server's host and port.
  Delivery Deliver(const std::string& from, const std::string& to,
                   const std::string& message) override;

 private:
  CURLcode Transfer(const std::string& message);
  std::string ReasonOf(CURLcode code) const;

  CURL* handle_;
  std::string server_name_;  // host:port, never the URL's user part
  std::string last_reply_;
  char error_text_[CURL_ERROR_SIZE] = {};
};

}  // namespace q7
