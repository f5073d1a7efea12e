#include "delivery/mail/mime_message.h"

#include <ctime>

#include "delivery/mail/base64.h"
#include "delivery/mail/mail_date.h"
#include "delivery/mail/subject_header.h"
#include "delivery/mail/unique_names.h"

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
  std::string message;
  message += Header("Date", MailDate(std::time(nullptr)));
  message += Header("From", notice.from);
  message += Header("To", notice.to);
  message += Header("Subject", SubjectHeaderValue(notice.subject));
  message += Header("Message-ID", NewMessageId());
  message += Header("MIME-Version", "1.0");
  message += Header("Content-Type", notice.media_type + "; charset=UTF-8");
  message += Header("Content-Transfer-Encoding", "base64");
  message += "\r\n";
  message += Base64Lines(notice.body);
  return message;
}

}  // namespace q7
