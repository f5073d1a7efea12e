#pragma once
// The address a receiver listens on, as `--listen HOST:PORT` gives it: a
// numeric IPv4 address or a bracketed IPv6 one, and a port (0: one the
// kernel picks). A name is refused: what it resolves to can change, and the
// receiver must listen on the address given and on no other.
#include <sys/socket.h>

#include <string>
#include <string_view>

namespace q7 {

struct ListenAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
  bool ipv6 = false;
};

// Throws Error 5 naming the text for anything else.
ListenAddress ParseListenAddress(std::string_view text);

// "127.0.0.1:8091", "[::1]:8091": the address as it is bound.
std::string ListenAddressText(const sockaddr* address);

}  // namespace q7
