/*
 * Checks settings values one at a time and answers with text: an empty string accepts the value,
 * anything else completes an error message. The URL checks share HostPart, which cuts out the part
 * between the scheme and the path, and several checks share the scans for control characters and
 * placeholders. Mailbox, domain, server name and code page rules are left to the platform's own
 * parsers, so a value is judged by the code those headers provide. The checks keep no state and
 * can run in any order, but the folder and locale checks ask the running system, so their answer
 * can change between calls.
 */
#include "platform/setting_values.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "platform/sql_server_name.h"
#include "platform/error.h"
#include "platform/mailbox.h"
#include "platform/text_codec.h"

namespace q7 {
namespace {

// Only `text` is folded to lower case, so `prefix` must be given in lower case. Folding covers A
// to Z alone and does not depend on the process's locale.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

// The text after "SCHEME://" when `url` starts with one of the schemes and a
// host follows; "" otherwise.
std::string_view HostPart(std::string_view url, std::initializer_list<std::string_view> schemes) {
  for (std::string_view scheme : schemes) {
    const std::string prefix = std::string(scheme) + "://";
    if (!StartsWithIgnoringCase(url, prefix)) continue;
    std::string_view rest = url.substr(prefix.size());
    return rest.substr(0, rest.find_first_of("/?#"));
  }
  return {};
}

bool HasControlCharacter(std::string_view text) {
  for (char c : text) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // count as a control character.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// Whether every "{" of `text` opens one of `placeholders`.
bool OnlyPlaceholders(std::string_view text, std::initializer_list<std::string_view> placeholders) {
  // Each "{" is judged on its own and in exact letter case, so "{year}{x}" fails at the second
  // one. A "}" without a "{" passes.
  for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
    bool known = false;
    for (std::string_view placeholder : placeholders) known = known || text.substr(open).starts_with(placeholder);
    if (!known) return false;
  }
  return true;
}

}  // namespace

std::string ExpectNotEmpty(const std::string& text) {
  return text.empty() ? "a text that is not empty" : "";
}

std::string ExpectFolder(const std::string& path) {
  std::error_code ec;
  // With the error code overload, a path that cannot be examined yields false instead of an
  // exception.
  return std::filesystem::is_directory(path, ec) ? "" : "an existing folder";
}

std::string ExpectOutboxFolder(const std::string& path) {
  constexpr const char* kExpected = "absolute paths of existing folders";
  // The library takes the list one entry per line.
  if (!std::filesystem::path(path).is_absolute() || HasControlCharacter(path)) return kExpected;
  return ExpectFolder(path).empty() ? "" : kExpected;
}

std::string ExpectHttpUrl(const std::string& url) {
  const std::string_view host = HostPart(url, {"http", "https"});
  if (host.empty() || host.front() == ':' || HasControlCharacter(url) ||
      url.find(' ') != std::string::npos) {
    return "http:// or https:// URLs with a host";
  }
  return "";
}

std::string ExpectReceiptUrl(const std::string& url) {
  if (!ExpectHttpUrl(url).empty() || url.find_first_of("?#") != std::string::npos) {
    return "an http:// or https:// URL with a host and without query or fragment";
  }
  return "";
}

std::string ExpectBounceAddress(const std::string& text) {
  // Only the part before "@" is searched for "+".
  if (!IsSingleMailbox(text) || text.substr(0, text.find('@')).find('+') != std::string::npos) {
    return "a plain mailbox such as \"bounces@acme.example\" (no display name, no \"+\")";
  }
  return "";
}

std::string ExpectReceiptSecret(const std::string& text) {
  return text.size() >= 32 ? "" : "a secret of at least 32 bytes (openssl rand -hex 32 makes one)";
}

std::string ExpectSqlServer(const std::string& name) {
  if (NormalSqlServerName(name)) return "";
  // An entry with control characters is described rather than quoted, which keeps them out of the
  // message.
  const std::string shown = HasControlCharacter(name) ? std::string("an entry with control characters")
                                                      : "\"" + name + "\"";
  return "SQL Servers as \"host\", \"host,port\" or \"host\\instance\" (not " + shown + ")";
}

std::string ExpectSmtpUrl(const std::string& url) {
  const std::string_view host = HostPart(url, {"smtp", "smtps"});
  if (host.empty() || host.front() == ':' || HasControlCharacter(url) ||
      url.find(' ') != std::string::npos) {
    return "an smtp:// or smtps:// URL with a host (mail.transport is \"smtp\")";
  }
  return "";
}

std::string ExpectLocaleId(const std::string& id) {
  bool plain = !id.empty();
  for (char c : id) {
    plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_');
  }
  return plain ? "" : "a locale id of letters, digits, \"-\" and \"_\" such as \"en-US\"";
}

std::string ExpectPosixLocale(const std::string& name) {
  // newlocale would take an empty name as a request for the environment's locale, so it is
  // accepted before the call.
  if (name.empty()) return "";
  locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return "a locale installed on this system (see locale -a)";
  freelocale(locale);
  return "";
}

std::string ExpectCodePage(const std::string& name) {
  try {
    // The encoded result is dropped; only whether an Error is thrown counts.
    EncodeText("", name);
    return "";
  } catch (const Error&) {
    return "a code page that iconv knows, such as \"UTF-8\" or \"GBK\"";
  }
}

std::string ExpectMailbox(const std::string& text) {
  if (ParseMailbox(text)) return "";
  return "one mailbox such as \"fixed-assets@acme.example\" or "
         "\"Fixed assets <fixed-assets@acme.example>\"";
}

std::string ExpectMailDomain(const std::string& domain) {
  return IsMailDomain(domain) ? "" : "a domain name such as \"acme.example\"";
}

std::string ExpectSubjectSuffix(const std::string& text) {
  if (HasControlCharacter(text) || !OnlyPlaceholders(text, {"{account}", "{year}", "{period}"})) {
    return "a text without control characters whose only placeholders are {account}, {year} and {period}";
  }
  return "";
}

std::string ExpectMetricsFile(const std::string& path) {
  if (HasControlCharacter(path) || path.ends_with('/') || !OnlyPlaceholders(path, {"{account}", "{year}"})) {
    return "a file path without control characters, not ending in \"/\", whose only placeholders are "
           "{account} and {year}";
  }
  return "";
}

std::string ExpectAcceptedFinding(const std::string& entry) {
  constexpr std::string_view kColumns[] = {"cuser_id", "cuser_name", "cuseremail", "cuserhand", "localeid"};
  // The last ":" splits the entry, so an operator id may itself contain colons: "a:b:localeid" has
  // the column "localeid".
  const std::size_t colon = entry.rfind(':');
  std::string column = colon == std::string::npos ? std::string() : entry.substr(colon + 1);
  for (char& c : column) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The column was lowered above, so the table must stay in lower case. An entry without ":" has
  // an empty column and fails here.
  const bool known = std::find(std::begin(kColumns), std::end(kColumns), column) != std::end(kColumns);
  if (colon == 0 || !known || HasControlCharacter(entry)) {
    return "an operator id and a column of its row, e.g. \"bob:cUserHand\"";
  }
  return "";
}

std::string ExpectOneLine(const std::string& text) {
  return HasControlCharacter(text) ? "a text without control characters" : "";
}

}  // namespace q7
