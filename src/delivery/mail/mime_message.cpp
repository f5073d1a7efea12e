#include "delivery/mail/mime_message.h"

#include <ctime>

#include "delivery/mail/base64.h"
#include "delivery/mail/mail_date.h"
#include "delivery/mail/plain_text_rendering.h"
#include "delivery/mail/subject_header.h"
#include "delivery/mail/unique_names.h"
#include "delivery/mail/utf16_pieces.h"

namespace q7 {
namespace {

bool IsTokenCharacter(char c) {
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
  headers += Header("Message-ID", NewMessageId());
  headers += Header("MIME-Version", "1.0");
  return headers;
}

std::string ContentHeaders(const std::string& media_type) {
  return Header("Content-Type", media_type + "; charset=UTF-8") +
         Header("Content-Transfer-Encoding", "base64") + "\r\n";
}

// One part's body: the base64 lines, or one empty line for an empty body, so
// that the boundary after it always starts a line of its own.
std::size_t BodySize(std::size_t data_size) {
  return data_size == 0 ? 2 : Base64Body::EncodedSize(data_size);
}

void AppendBody(std::string& message, std::u16string_view utf16) {
  if (utf16.empty()) {
    message += "\r\n";
    return;
  }
  Base64Body body(message);
  ForEachUtf8Piece(utf16, [&body](std::string_view piece) { body.Append(piece); });
  body.Finish();
}

void AppendBody(std::string& message, std::string_view utf8) {
  if (utf8.empty()) {
    message += "\r\n";
    return;
  }
  Base64Body body(message);
  body.Append(utf8);
  body.Finish();
}

std::string SinglePart(const MailNotice& notice) {
  std::string head = MessageHeaders(notice) + ContentHeaders(notice.media_type);
  std::string message;
  std::size_t html_size = Utf8Size(notice.body);
  message.reserve(head.size() + Base64Body::EncodedSize(html_size));
  message += head;
  if (!notice.body.empty()) AppendBody(message, notice.body);
  return message;
}

std::string Alternatives(const MailNotice& notice) {
  const std::string text = PlainTextOfHtml(notice.body);
  const std::string boundary = NewMimeBoundary();
  const std::string head = MessageHeaders(notice) +
                           Header("Content-Type", "multipart/alternative; boundary=\"" + boundary + "\"") +
                           "\r\n";
  const std::string text_head = "--" + boundary + "\r\n" + ContentHeaders("text/plain");
  const std::string html_head = "--" + boundary + "\r\n" + ContentHeaders("text/html");
  const std::string tail = "--" + boundary + "--\r\n";
  std::string message;
  message.reserve(head.size() + text_head.size() + BodySize(text.size()) + html_head.size() +
                  BodySize(Utf8Size(notice.body)) + tail.size());
  message += head;
  message += text_head;
  AppendBody(message, std::string_view(text));
  message += html_head;
  AppendBody(message, notice.body);
  message += tail;
  return message;
}

}  // namespace

std::optional<std::string> MediaTypeOf(std::string_view content_type) {
  std::string_view type = Trimmed(content_type.substr(0, content_type.find(';')));
  if (type.empty() && Trimmed(content_type).empty()) return std::string("text/plain");
  std::size_t slash = type.find('/');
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
  return notice.media_type == "text/html" ? Alternatives(notice) : SinglePart(notice);
}

}  // namespace q7
