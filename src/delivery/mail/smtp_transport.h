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
  // message is made again once; one that failed now (kUnreachable) is cut,
  // so a silent server costs at most one timeout_s per mail. The reason of a
  // mail not sent is the server's
  // failure reply, or libcurl's words for a connection that failed or timed
  // out, after the server's host and port.
  Delivery Deliver(const std::string& from, const std::string& to,
                   const std::string& message) override;

 private:
  CURLcode Transfer(const std::string& message);
  // Ends a kept connection whose server failed or stopped answering (a
  // time-out after DATA, say) without a further word to it. Left to
  // libcurl, it would be used for the next mail, where a late reply could be
  // taken for the answer to its command, and QUIT would wait a whole
  // timeout_s more for the reply: a stall would cost two timeouts.
  void CutConnection();
  std::string ReasonOf(CURLcode code) const;

  CURL* handle_;
  std::string server_name_;  // host:port, never the URL's user part
  std::string last_reply_;
  char error_text_[CURL_ERROR_SIZE] = {};
};

}  // namespace q7
