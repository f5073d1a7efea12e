#pragma once
// One e-mail as an RFC 5322 / MIME message.
#include <optional>
#include <string>
#include <string_view>

namespace q7 {

// What one send carries. `from` and `to` are the From and To headers' values
// (MailboxHeaderValue), `message_id_domain` the right-hand side of the
// Message-ID; `media_type` is a bare
// type/subtype (MediaTypeOf); `subject` is UTF-8. `body` is valid UTF-8, the
// caller's text read in place.
struct MailNotice {
  std::string from;
  std::string message_id_domain;
  std::string to;
  std::string subject;
  std::string media_type;
  std::string_view body;
  // With delivery receipts: the mail's token, which its Message-ID begins
  // with, so that a bounce quoting only the Message-ID still names it.
  std::string_view receipt_token = {};
};

// The type/subtype in front of any parameters of `content_type`, lower-cased;
// "text/plain" (the MIME default) for an empty one; nothing when it is not a
// token "/" token, which keeps line breaks and other header text out.
std::optional<std::string> MediaTypeOf(std::string_view content_type);

// The whole message with CRLF line ends: Date (now, in this host's zone),
// From, To, Subject, Message-ID, Auto-Submitted: auto-generated (RFC 3834:
// responders leave it unanswered), MIME-Version and the body in UTF-8. Each
// part goes quoted-printable when that is shorter than base64 (text that is
// mostly ASCII), otherwise base64, in lines of at most 76.
// An HTML body goes as multipart/alternative: first its plain-text rendering
// (PlainTextOfHtml) as text/plain, then the HTML unchanged, each part with
// charset=UTF-8. Any other body is one part of its media type with
// charset=UTF-8. A part that goes quoted-printable is encoded once, as it is
// written.
std::string ComposeMessage(const MailNotice& notice);
// The same into `message`, which is emptied first and keeps its capacity, so
// that a session composing mail after mail reuses one buffer.
void ComposeMessage(const MailNotice& notice, std::string& message);

}  // namespace q7
