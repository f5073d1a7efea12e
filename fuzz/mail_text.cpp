// The mail library's header, mailbox and MIME code. Any subject becomes a
// header value that cannot start a header of its own and that a reader takes
// back to the same text; an accepted mailbox or media type holds nothing that
// could change a header or the envelope; a composed message has exactly the
// headers that a plain one has.
#include <optional>
#include <set>
#include <string>

#include "delivery/mail/base64.h"
#include "delivery/mail/mailbox_header.h"
#include "platform/mailbox.h"
#include "delivery/mail/mime_message.h"
#include "delivery/mail/subject_header.h"
#include "fuzz_input.h"
#include "cli/mime_header.h"
#include "platform/text_codec.h"

namespace {

using q7::fuzz::Finding;

bool IsFoldedHeaderValue(std::string_view value) {
  for (size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c == '\r') {
      if (value.substr(i, 3) != "\r\n ") return false;
      i += 2;
    } else if (c < 0x20 || c == 0x7f) {
      return false;
    }
  }
  return true;
}

bool HoldsHeaderBreaker(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f || c == ' ' || c == ',' || c == ';' || c == '<' || c == '>') return true;
  }
  return false;
}

// The names of the header lines of `message`; continuation lines belong to
// the header before them.
std::multiset<std::string> HeaderNames(const std::string& message) {
  std::multiset<std::string> names;
  const size_t end = message.find("\r\n\r\n");
  const std::string head = message.substr(0, end);
  for (size_t start = 0; start <= head.size();) {
    size_t eol = head.find("\r\n", start);
    if (eol == std::string::npos) eol = head.size();
    const std::string line = head.substr(start, eol - start);
    if (!line.empty() && line[0] != ' ' && line[0] != '\t') names.insert(line.substr(0, line.find(':')));
    start = eol + 2;
  }
  return names;
}

// The body as UTF-16 code units, two bytes each, unpaired surrogates and all.
std::u16string Utf16Units(std::string_view bytes) {
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return units;
}

std::multiset<std::string> PlainHeaderNames(const std::string& mediaType) {
  return HeaderNames(q7::ComposeMessage({"a@b.example", "b.example", "c@d.example", "Hello", mediaType, "body"}));
}

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    i += length;
  }
  return true;
}

void CheckSubject(std::string_view subject) {
  const std::string value = q7::SubjectHeaderValue(subject);
  if (!IsFoldedHeaderValue(value)) Finding("the subject header value can break its line", subject);
  bool plain = IsUtf8(subject);
  for (unsigned char c : subject) plain = plain && c >= 0x20 && c != 0x7f && c < 0x80;
  // Readers drop the blanks that open a header value, so those are left out.
  const size_t text = subject.find_first_not_of(' ');
  if (plain && text != std::string_view::npos && q7::DecodeMimeHeader(value) != subject.substr(text)) {
    Finding("the subject does not read back as written", subject);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto fields = q7::fuzz::Fields(q7::fuzz::Text(data, size), 4);
  const std::string_view subject = fields[0], address = fields[1], type = fields[2], body = fields[3];
  CheckSubject(subject);
  const bool mailbox = q7::IsSingleMailbox(address);
  if (mailbox && (HoldsHeaderBreaker(address) || address.size() > 254)) {
    Finding("an accepted mailbox holds header text", address);
  }
  // A recipient with a display name: the envelope gets the plain address,
  // the To header the whole mailbox, which must stay one folded value.
  const std::optional<q7::Mailbox> named = q7::ParseMailbox(address);
  if (named && !q7::IsSingleMailbox(named->address)) Finding("a named mailbox's address is not plain", address);
  const std::string toHeader = named ? q7::MailboxHeaderValue(*named) : "c@d.example";
  if (!IsFoldedHeaderValue(toHeader)) Finding("the To header value can break its line", address);
  const auto media = q7::MediaTypeOf(type);
  if (media && HoldsHeaderBreaker(*media)) Finding("an accepted media type holds header text", type);
  (void)q7::Base64(body);
  const std::string& to = toHeader;
  const std::string mediaType = media ? *media : "text/html";
  // The body as the UTF-16 entry hands it on, and as the UTF-8 entry does.
  for (const std::string& utf8 : {q7::Utf16ToUtf8(Utf16Units(body)), q7::ValidUtf8(body)}) {
    const std::string message =
        q7::ComposeMessage({"a@b.example", "b.example", to, std::string(subject), mediaType, utf8});
    if (HeaderNames(message) != PlainHeaderNames(mediaType)) Finding("the message's headers differ", subject);
  }
  return 0;
}
