/*
 * Reads a HOST:PORT text into a socket address ready to bind, and writes a socket address back in
 * the same form. Parsing splits at the last colon, checks the port, then takes a bracketed host as
 * IPv6 and anything else as IPv4. Each failure goes through Refuse, which throws, so no
 * half-filled address is returned.
 */
#include "receipts/listen_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>

#include "platform/error.h"
#include "platform/terminal_text.h"

namespace q7 {
namespace {

[[noreturn]] void Refuse(std::string_view text) {
  throw Error(errnum::kInvalidArgument,
              "--listen " + TerminalText(text) +
                  ": give HOST:PORT with a numeric address, e.g. 127.0.0.1:8091 or [::1]:8091");
}

// Five digits at most keep the value within 99999, and the range check then refuses 65536 and up.
// from_chars stops at the first non-digit, so "80a" is caught by comparing its end with the text's
// end. port is set on success alone.
bool ReadPort(std::string_view text, uint16_t& port) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

ListenAddress ParseListenAddress(std::string_view text) {
  // The last colon is the port's, since an IPv6 host has colons of its own: "[::1]:8091" splits
  // into "[::1]" and "8091". Without brackets, "::1:8091" leaves the host "::1", which the IPv4
  // branch refuses.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) Refuse(text);
  std::string host(text.substr(0, colon));
  uint16_t port = 0;
  if (!ReadPort(text.substr(colon + 1), port)) Refuse(text);
  ListenAddress listen;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&listen.address);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6->sin6_addr) != 1) Refuse(text);
    listen.length = sizeof(sockaddr_in6);
    listen.ipv6 = true;
    return listen;
  }
  auto* v4 = reinterpret_cast<sockaddr_in*>(&listen.address);
  v4->sin_family = AF_INET;
  v4->sin_port = htons(port);
  // inet_pton takes only the dotted quad: no "127.1", no octal, no name.
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) != 1) Refuse(text);
  listen.length = sizeof(sockaddr_in);
  return listen;
}

// The family decides which layout the address is read as, so it must be set. Anything but AF_INET6
// is read as IPv4.
std::string ListenAddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
  }
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
  inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
}

}  // namespace q7
