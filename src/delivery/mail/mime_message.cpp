/*
 * Builds the full text of a message from a MailNotice. ComposeMessage picks one part or two
 * alternatives by media type; either way the encoding of each body is chosen first, because its
 * size is needed to reserve the buffer before anything is appended. Headers, part heads and bodies
 * are then added strictly in wire order.
 */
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
  headers += Header("Message-ID", NewMessageId(notice.message_id_domain));
  headers += Header("Auto-Submitted", "auto-generated");
  headers += Header("MIME-Version", "1.0");
  return headers;
}

// How one part's body goes on the wire, and how many characters it takes.
// An empty body is one empty line (base64), so that what follows always
// starts a line of its own.
struct PartEncoding {
  bool quoted_printable = false;
  // Matches the single CRLF that AppendBody writes for an empty text.
  std::size_t size = 2;
};

PartEncoding ChooseEncoding(std::string_view body) {
  if (body.empty()) return {};
  // A trial run without a target string, made only for its size; AppendBody encodes again for
  // real. On a tie base64 wins.
  QuotedPrintableBody counted(nullptr);
  counted.Append(body);
  counted.Finish();
  const std::size_t base64_size = Base64Body::EncodedSize(body.size());
  if (counted.size() < base64_size) return {true, counted.size()};
  return {false, base64_size};
}

// Ends with the empty line that closes a header block, so no header may be added after it.
std::string ContentHeaders(const std::string& media_type, const PartEncoding& encoding) {
  return Header("Content-Type", media_type + "; charset=UTF-8") +
         Header("Content-Transfer-Encoding", encoding.quoted_printable ? "quoted-printable" : "base64") +
         "\r\n";
}

// The line break in front of a boundary belongs to the boundary. Base64
// ignores line breaks; after a quoted-printable part it is one of its own, so
// that the body's last line break, or its closing soft break, stays data.
std::string_view BeforeBoundary(const PartEncoding& encoding) {
  return encoding.quoted_printable ? "\r\n" : "";
}

void AppendBody(std::string& message, std::string_view text, const PartEncoding& encoding) {
  if (text.empty()) {
    message += "\r\n";
  } else if (encoding.quoted_printable) {
    QuotedPrintableBody body(&message);
    body.Append(text);
    body.Finish();
  } else {
    Base64Body body(message);
    body.Append(text);
    body.Finish();
  }
}

std::string SinglePart(const MailNotice& notice) {
  const PartEncoding encoding = ChooseEncoding(notice.body);
  std::string head = MessageHeaders(notice) + ContentHeaders(notice.media_type, encoding);
  std::string message;
  message.reserve(head.size() + encoding.size);
  message += head;
  // An empty body adds nothing here: no boundary follows that would need a line of its own.
  if (!notice.body.empty()) AppendBody(message, notice.body, encoding);
  return message;
}

std::string Alternatives(const MailNotice& notice) {
  const std::string text = PlainTextOfHtml(notice.body);
  // Both encodings are settled before the heads are written, since each head names its part's
  // encoding and the reserve needs both sizes.
  const PartEncoding text_encoding = ChooseEncoding(std::string_view(text));
  const PartEncoding html_encoding = ChooseEncoding(notice.body);
  const std::string boundary = NewMimeBoundary();
  const std::string head = MessageHeaders(notice) +
                           Header("Content-Type", "multipart/alternative; boundary=\"" + boundary + "\"") +
                           "\r\n";
  const std::string text_head = "--" + boundary + "\r\n" + ContentHeaders("text/plain", text_encoding);
  const std::string html_head = "--" + boundary + "\r\n" + ContentHeaders("text/html", html_encoding);
  const std::string tail = "--" + boundary + "--\r\n";
  std::string message;
  // The 4 covers the two BeforeBoundary breaks of at most two characters each.
  message.reserve(head.size() + text_head.size() + text_encoding.size + html_head.size() +
                  html_encoding.size + tail.size() + 4);
  message += head;
  message += text_head;
  AppendBody(message, std::string_view(text), text_encoding);
  // Takes the encoding of the part just finished, not of the one about to start.
  message += BeforeBoundary(text_encoding);
  message += html_head;
  AppendBody(message, notice.body, html_encoding);
  message += BeforeBoundary(html_encoding);
  message += tail;
  return message;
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

std::string ComposeMessage(const MailNotice& notice) {
  // An exact comparison, which relies on MediaTypeOf having lower-cased the type.
  return notice.media_type == "text/html" ? Alternatives(notice) : SinglePart(notice);
}

}  // namespace q7
