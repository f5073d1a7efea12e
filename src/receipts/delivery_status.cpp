/*
 * Turns the raw text of a returned mail into a DeliveryStatus, leaving MIME and header parsing to
 * GMime. ReadDeliveryStatus drives it: it checks the outer type, has FindParts note the status
 * part and the returned mail, splits the status text into field groups and copies out the first
 * group with an Action. Token candidates come from address extensions and the returned Message-ID,
 * and are not verified here. Objects created here sit in an Owned, while parts and types taken
 * from a message are borrowed and live no longer than it.
 */
#include "receipts/delivery_status.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace q7 {
namespace {

// Gives back the one reference a creating call returned. What the get calls below return is
// borrowed and must not go into an Owned, or it would be released twice.
struct Unref {
  void operator()(void* object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

Owned<GMimeMessage> ParseMessage(std::string_view text) {
  Owned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(text.data(), text.size()));
  Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  return Owned<GMimeMessage>(g_mime_parser_construct_message(parser.get(), nullptr));
}

std::string HeaderOf(GMimeObject* object, const char* name) {
  const char* value = g_mime_object_get_header(object, name);
  return value ? value : "";
}

// Lowers A to Z by range and not by locale, so the bytes of UTF-8 characters pass unchanged.
std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  // For " a b " first is 1 and the last non-blank is 3, so 3 + 1 - 1 = 3 characters are kept.
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first));
}

// The decoded content of a leaf part.
std::string ContentOf(GMimeObject* object) {
  if (!GMIME_IS_PART(object)) return "";
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object));
  if (!content) return "";
  Owned<GMimeStream> into(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(content, into.get());
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(into.get()));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

// The field groups of a message/delivery-status body, blank lines apart;
// each is read by GMime's header parser as the headers of a message of its
// own, so that folding and encoded words are GMime's to undo.
std::vector<Owned<GMimeMessage>> FieldGroups(const std::string& body) {
  std::vector<Owned<GMimeMessage>> groups;
  std::string text;
  // The bound is <= for a body with a final line end: in "A: 1\n" (5 bytes) the first pass finds
  // its end at 4 and closes nothing, and the pass with start 5 sees an empty line and closes the
  // group.
  for (std::size_t start = 0; start <= body.size();) {
    std::size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    const std::string line = body.substr(start, end - start);
    const bool blank = Trimmed(line).empty();
    if (!blank) text += line + "\n";
    // A group closes at a blank line or at the body's end. The check for empty text keeps several
    // blank lines in a row from making empty groups.
    if ((blank || end == body.size()) && !text.empty()) {
      text += "\n";
      if (Owned<GMimeMessage> group = ParseMessage(text)) groups.push_back(std::move(group));
      text.clear();
    }
    start = end + 1;
  }
  return groups;
}

// "bounces+TOKEN@domain" (angle brackets, a display name allowed) gives TOKEN.
std::string Extension(const std::string& address) {
  const auto open = address.find('<');
  std::string plain = open == std::string::npos ? address : address.substr(open + 1);
  const auto at = plain.find('@');
  const auto plus = plain.find('+');
  // The "+" must stand before the "@": "a@b+c" has it in the domain and gives "".
  if (at == std::string::npos || plus == std::string::npos || plus > at) return "";
  return plain.substr(plus + 1, at - plus - 1);
}

// The token a Message-ID "<TOKEN.x.y@domain>" begins with.
std::string MessageIdToken(const std::string& id) {
  const std::string plain = Trimmed(id);
  const std::size_t from = plain.starts_with("<") ? 1 : 0;
  const std::size_t dot = plain.find('.', from);
  const std::size_t at = plain.find('@', from);
  if (dot == std::string::npos || at == std::string::npos || dot > at) return "";
  return plain.substr(from, dot - from);
}

// Borrowed pointers into the parsed mail, null until FindParts meets such a part.
struct Parts {
  GMimeObject* status = nullptr;
  GMimeObject* returned = nullptr;  // text/rfc822-headers or message/rfc822
};

// Called by GMime for each part it walks over. The first part of a kind is kept and later ones do
// not replace it.
void FindParts(GMimeObject*, GMimeObject* part, gpointer data) {
  auto& parts = *static_cast<Parts*>(data);
  GMimeContentType* type = g_mime_object_get_content_type(part);
  if (!type) return;
  if (!parts.status && g_mime_content_type_is_type(type, "message", "delivery-status")) parts.status = part;
  if (!parts.returned && (g_mime_content_type_is_type(type, "text", "rfc822-headers") ||
                          g_mime_content_type_is_type(type, "message", "rfc822"))) {
    parts.returned = part;
  }
}

// The returned mail's Message-ID: a message/rfc822 part's message, or the
// headers of text/rfc822-headers read as a message.
std::string ReturnedMessageId(GMimeObject* returned) {
  if (!returned) return "";
  if (GMIME_IS_MESSAGE_PART(returned)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(returned));
    return inner ? HeaderOf(GMIME_OBJECT(inner), "Message-ID") : "";
  }
  // The added line ends close the header block even when the part stops right after its last
  // field.
  Owned<GMimeMessage> headers = ParseMessage(ContentOf(returned) + "\n\n");
  return headers ? HeaderOf(GMIME_OBJECT(headers.get()), "Message-ID") : "";
}

// The status part can be a message part or a leaf. An inner message is written out as text again,
// so that FieldGroups splits both in the same way.
std::string StatusText(GMimeObject* status) {
  if (GMIME_IS_MESSAGE_PART(status)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(status));
    if (!inner) return "";
    gchar* text = g_mime_object_to_string(GMIME_OBJECT(inner), nullptr);
    std::string copy = text ? text : "";
    g_free(text);
    return copy;
  }
  return ContentOf(status);
}

}  // namespace

// call_once also makes a second thread wait until the first has finished g_mime_init, so no caller
// goes on with GMime half started.
void StartMimeLibrary() {
  static std::once_flag started;
  std::call_once(started, [] { g_mime_init(); });
}

std::optional<DeliveryStatus> ReadDeliveryStatus(std::string_view message) {
  StartMimeLibrary();
  Owned<GMimeMessage> mail = ParseMessage(message);
  if (!mail) return std::nullopt;
  GMimeObject* top = g_mime_message_get_mime_part(mail.get());
  GMimeContentType* type = top ? g_mime_object_get_content_type(top) : nullptr;
  const char* reportType = type ? g_mime_content_type_get_parameter(type, "report-type") : nullptr;
  if (!type || !g_mime_content_type_is_type(type, "multipart", "report") || !reportType ||
      Lowered(reportType) != "delivery-status") {
    return std::nullopt;
  }
  Parts parts;
  g_mime_message_foreach(mail.get(), &FindParts, &parts);
  if (!parts.status) return std::nullopt;
  DeliveryStatus report;
  // The first group with an Action decides, so a report on several recipients is read for the
  // first of them.
  for (const Owned<GMimeMessage>& group : FieldGroups(StatusText(parts.status))) {
    GMimeObject* fields = GMIME_OBJECT(group.get());
    const std::string action = Trimmed(HeaderOf(fields, "Action"));
    if (action.empty()) continue;  // the per-message group
    report.action = Lowered(action);
    report.status = Trimmed(HeaderOf(fields, "Status"));
    report.diagnostic = Trimmed(HeaderOf(fields, "Diagnostic-Code"));
    break;
  }
  if (report.action.empty()) return std::nullopt;
  GMimeObject* headers = GMIME_OBJECT(mail.get());
  // The order of the candidates is the order of these headers, with the Message-ID last. The same
  // token may be listed more than once.
  for (const char* name : {"To", "Delivered-To", "X-Original-To"}) {
    const std::string token = Extension(HeaderOf(headers, name));
    if (!token.empty()) report.tokenCandidates.push_back(token);
  }
  const std::string fromId = MessageIdToken(ReturnedMessageId(parts.returned));
  if (!fromId.empty()) report.tokenCandidates.push_back(fromId);
  return report;
}

}  // namespace q7
