#include "delivery/mail/mime_message.h"

#include <ctime>

#include "delivery/mail/base64.h"
#include "delivery/mail/mail_date.h"
#include "delivery/mail/plain_text_rendering.h"
#include "delivery/mail/quoted_printable.h"
#include "delivery/mail/subject_header.h"
#include "delivery/mail/unique_names.h"

namespace q7 {
namespace {

bool IsTokenCharacter(char c) {
  // The cast keeps bytes above 0x7F from turning negative where char is signed; the range then
  // refuses them along with blanks and control characters.
  unsigned char u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsTokenCharacter(c)) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The value is written as it stands, so a line break in it would start another header. For the
// recipient and the media type, MailSession::Attempt has checked this beforehand.
std::string Header(std::string_view name, std::string_view value) {
  std::string line(name);
  line += ": ";
  line += value;
  line += "\r\n";
  return line;
}

std::string MessageHeaders(const MailNotice& notice) {
  std::string headers;
  headers += Header("Date", MailDate(std::time(nullptr)));
  headers += Header("From", notice.from);
  headers += Header("To", notice.to);
  headers += Header("Subject", SubjectHeaderValue(notice.subject));
  headers += Header("Message-ID", NewMessageId(notice.message_id_domain, notice.receipt_token));
  headers += Header("Auto-Submitted", "auto-generated");
  headers += Header("MIME-Version", "1.0");
  return headers;
}

enum class PartEncoding { kBase64, kQuotedPrintable };

std::string ContentHeaders(std::string_view media_type, PartEncoding encoding) {
  std::string headers = Header("Content-Type", std::string(media_type) + "; charset=UTF-8");
  headers += Header("Content-Transfer-Encoding",
                    encoding == PartEncoding::kQuotedPrintable ? "quoted-printable" : "base64");
  headers += "\r\n";
  return headers;
}

// Appends `body` in quoted-printable while it stays shorter than `limit`
// characters; false, with `message` to be cut back by the caller, as soon as
// it reaches it. The text is written as it is counted, so a part that goes
// quoted-printable is encoded once.
bool AppendQuotedPrintableWithin(std::string& message, std::string_view body, std::size_t limit) {
  // Checked between slices, so that a part beyond ASCII is given up early.
  constexpr std::size_t kSlice = 16 * 1024;
  QuotedPrintableBody encoded(&message);
  for (std::size_t at = 0; at < body.size(); at += kSlice) {
    encoded.Append(body.substr(at, kSlice));
    if (encoded.size() >= limit) return false;
  }
  encoded.Finish();
  return encoded.size() < limit;
}

// Appends a part's content headers and body: quoted-printable when that is
// shorter than base64 (text that is mostly ASCII), otherwise base64. An empty
// body is one empty line (base64), so that what follows always starts a line
// of its own.
PartEncoding AppendPart(std::string& message, std::string_view media_type, std::string_view body) {
  const std::size_t start = message.size();
  if (!body.empty()) {
    message += ContentHeaders(media_type, PartEncoding::kQuotedPrintable);
    if (AppendQuotedPrintableWithin(message, body, Base64Body::EncodedSize(body.size()))) {
      return PartEncoding::kQuotedPrintable;
    }
    message.resize(start);
  }
  message += ContentHeaders(media_type, PartEncoding::kBase64);
  if (body.empty()) {
    message += "\r\n";
  } else {
    Base64Body encoded(message);
    encoded.Append(body);
    encoded.Finish();
  }
  return PartEncoding::kBase64;
}

// The line break in front of a boundary belongs to the boundary. Base64
// ignores line breaks; after a quoted-printable part it is one of its own, so
// that the body's last line break, or its closing soft break, stays data.
std::string_view BeforeBoundary(PartEncoding encoding) {
  return encoding == PartEncoding::kQuotedPrintable ? "\r\n" : "";
}

// Room for a part in either encoding: base64 is the longer one whenever the
// part goes quoted-printable. Pages reserved but never written cost nothing.
std::size_t PartRoom(std::string_view media_type, std::string_view body) {
  return ContentHeaders(media_type, PartEncoding::kQuotedPrintable).size() +
         Base64Body::EncodedSize(body.size()) + 2;
}

void SinglePart(const MailNotice& notice, std::string& message) {
  const std::string head = MessageHeaders(notice);
  message.reserve(head.size() + PartRoom(notice.media_type, notice.body));
  message += head;
  // A single part ends with its headers when it is empty.
  if (notice.body.empty()) {
    message += ContentHeaders(notice.media_type, PartEncoding::kBase64);
    return;
  }
  AppendPart(message, notice.media_type, notice.body);
}

void Alternatives(const MailNotice& notice, std::string& message) {
  const std::string text = PlainTextOfHtml(notice.body);
  const std::string boundary = NewMimeBoundary();
  const std::string head = MessageHeaders(notice) +
                           Header("Content-Type", "multipart/alternative; boundary=\"" + boundary + "\"") +
                           "\r\n";
  const std::string opening = "--" + boundary + "\r\n";
  const std::string tail = "--" + boundary + "--\r\n";
  message.reserve(head.size() + 2 * opening.size() + PartRoom("text/plain", text) +
                  PartRoom("text/html", notice.body) + tail.size() + 4);
  message += head;
  message += opening;
  message += BeforeBoundary(AppendPart(message, "text/plain", text));
  message += opening;
  message += BeforeBoundary(AppendPart(message, "text/html", notice.body));
  message += tail;
}

}  // namespace

std::optional<std::string> MediaTypeOf(std::string_view content_type) {
  // Without a ";" find gives npos and substr keeps the whole text. " Text/HTML ; charset=x" is cut
  // to "Text/HTML" here and returned as "text/html".
  std::string_view type = Trimmed(content_type.substr(0, content_type.find(';')));
  // Only a wholly blank content type gets the default. "; charset=x" also has an empty type, but
  // goes on and is refused for want of a slash.
  if (type.empty() && Trimmed(content_type).empty()) return std::string("text/plain");
  std::size_t slash = type.find('/');
  // A second slash, as in "a/b/c", fails too, because "/" is not a token character.
  if (slash == std::string_view::npos || !IsToken(type.substr(0, slash)) || !IsToken(type.substr(slash + 1))) {
    return std::nullopt;
  }
  std::string lower(type);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

void ComposeMessage(const MailNotice& notice, std::string& message) {
  message.clear();
  if (notice.media_type == "text/html") {
    Alternatives(notice, message);
  } else {
    SinglePart(notice, message);
  }
}

std::string ComposeMessage(const MailNotice& notice) {
  std::string message;
  ComposeMessage(notice, message);
  return message;
}

}  // namespace q7
