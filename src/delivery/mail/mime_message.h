#pragma once
// One e-mail as an RFC 5322 / MIME message.
#include <optional>
#include <string>
#include <string_view>

namespace q7 {

// What one send carries, in UTF-8. `from` and `to` are plain mailboxes
// (IsSingleMailbox); `media_type` is a bare type/subtype (MediaTypeOf).
struct MailNotice {
  std::string from;
  std::string to;
  std::string subject;
  std::string media_type;
  std::string body;
};

// The type/subtype in front of any parameters of `content_type`, lower-cased;
// "text/plain" (the MIME default) for an empty one; nothing when it is not a
// token "/" token, which keeps line breaks and other header text out.
std::optional<std::string> MediaTypeOf(std::string_view content_type);

// The whole message with CRLF line ends: Date (now), From, To, Subject,
// Message-ID, MIME-Version, Content-Type with charset=UTF-8, and the body in
// base64 lines of 76.
std::string ComposeMessage(const MailNotice& notice);

}  // namespace q7
