/*
 * Joins random hex and clock seconds into names, adding process id, counter and host for Maildir
 * files; no state is kept between calls.
 */
#include "delivery/mail/unique_names.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <random>

namespace q7 {
namespace {

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

std::string RandomHex() {
  std::random_device source;
  // Two draws of eight hex digits each fill 16 bytes; the last holds the terminating zero.
  char text[17];
  std::snprintf(text, sizeof text, "%08x%08x", static_cast<unsigned>(source()),
                static_cast<unsigned>(source()));
  return text;
}

std::string Seconds() { return std::to_string(static_cast<long long>(std::time(nullptr))); }

}  // namespace

std::string LocalHostName() {
  char name[256] = {};
  // The final byte stays zero from the initialiser, so the loop below ends even if a long name is
  // cut without a terminator.
  if (gethostname(name, sizeof name - 1) != 0) return "localhost";
  std::string host;
  for (const char* p = name; *p != 0; ++p) {
    // Other characters are dropped, not replaced: "my_host" becomes "myhost".
    if (IsHostCharacter(*p)) host += *p;
  }
  if (host.empty() || host.front() == '.' || host.back() == '.') return "localhost";
  return host;
}

std::string NewMessageId(const std::string& domain, std::string_view receiptToken) {
  std::string id = "<";
  if (!receiptToken.empty()) id.append(receiptToken).append(".");
  return id + RandomHex() + "." + Seconds() + "@" + domain + ">";
}

std::string NewMimeBoundary() { return "=_q7faalert_" + RandomHex(); }

std::string NewMaildirName(uint64_t counter) {
  return Seconds() + "." + std::to_string(getpid()) + "_" + std::to_string(counter) + "_" + RandomHex() +
         "." + LocalHostName();
}

}  // namespace q7
