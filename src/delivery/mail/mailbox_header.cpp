#include "delivery/mail/mailbox_header.h"

#include <string_view>

#include "delivery/mail/subject_header.h"

namespace q7 {
namespace {

bool IsAtomOrBlank(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
         std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

bool IsPrintableAscii(char c) { return c >= 0x20 && c < 0x7F; }

template <class Test>
bool All(const std::string& text, Test test) {
  for (char c : text) {
    if (!test(c)) return false;
  }
  return true;
}

std::string Quoted(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string Phrase(const std::string& name) {
  // "=?" would read as the start of an encoded word.
  bool encoded = !All(name, IsPrintableAscii) || name.find("=?") != std::string::npos;
  if (encoded) return EncodedWords(name, "\r\n ");
  if (All(name, IsAtomOrBlank) && name.front() != ' ' && name.back() != ' ') return name;
  return Quoted(name);
}

}  // namespace

std::string MailboxHeaderValue(const Mailbox& mailbox) {
  if (mailbox.display_name.empty()) return mailbox.address;
  return Phrase(mailbox.display_name) + " <" + mailbox.address + ">";
}

}  // namespace q7
