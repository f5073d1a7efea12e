/*
 * Reads a server text into a transport and the part that names the destination, which stays a view
 * into the caller's text. The reader keeps that part as an offset and a length, since the same
 * text may come at another address with the next message. A separate function shortens the text
 * for notes to the operator.
 */
#include "delivery/sms/server_text.h"

#include <algorithm>
#include <cctype>

namespace q7::sms {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  const std::string_view blanks = " \t";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

}  // namespace

ServerTarget ParseServerText(std::string_view server) {
  std::string_view text = TrimBlanks(server);
  // Blanks at the ends are gone by now, so a tab there does no harm, while a tab inside or a
  // newline anywhere leaves the text without a transport.
  if (HasControlCharacter(text)) return {};
  if (StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://")) {
    return {Transport::kKannel, text};
  }
  const std::string_view outbox_prefix = "file:";
  if (StartsWithNoCase(text, outbox_prefix) && text.size() > outbox_prefix.size()) {
    return {Transport::kOutbox, text.substr(outbox_prefix.size())};
  }
  return {};
}

ServerTarget ServerTextReader::Read(std::string_view server) {
  if (!read_ || server != last_) {
    ServerTarget target = ParseServerText(server);
    last_.assign(server);
    read_ = true;
    transport_ = target.transport;
    // An empty `where` need not point into `server`, so no pointer difference is taken for it. For
    // " file:/a" the offset is 6 and the size 2.
    where_from_ = target.where.empty() ? 0 : static_cast<size_t>(target.where.data() - server.data());
    where_size_ = target.where.size();
  }
  return {transport_, server.substr(where_from_, where_size_)};
}

std::string ServerTextToShow(std::string_view server) {
  std::string_view text = TrimBlanks(server);
  size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return std::string(text);
  text = text.substr(0, text.find_first_of("?#"));
  size_t authority = scheme_end + 3;
  size_t authority_end = std::min(text.find('/', authority), text.size());
  size_t at = text.rfind('@', authority_end - 1);
  if (at == std::string_view::npos || at < authority) return std::string(text);
  return std::string(text.substr(0, authority)) + std::string(text.substr(at + 1));
}

}  // namespace q7::sms
