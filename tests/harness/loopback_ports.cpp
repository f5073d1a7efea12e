#include "harness/loopback_ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace q7::test {
namespace {

sockaddr_in LoopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// A socket bound to a port the kernel picks, or -1.
int BoundToAnyPort() {
  int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return -1;
  sockaddr_in address = LoopbackAddress(0);
  if (bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

// Gives 0 on failure, which callers can tell from a real port because a bound TCP socket never has
// port 0.
int PortOf(int descriptor) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

// One table of /proc/net: a line a socket, "sl local_address rem_address st
// ...", the local address as hex "ADDRESS:PORT" and the state 0A for LISTEN.
bool TableHasListener(const char* table, int port) {
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    if (!(fields >> slot >> local >> remote >> state)) continue;
    const size_t colon = local.rfind(':');
    if (colon == std::string::npos || state != "0A") continue;
    // The port is hexadecimal: "0100007F:1F90" gives 0x1F90, which matches port 8080. The address
    // is not compared, so a listener on any interface counts.
    if (std::strtol(local.c_str() + colon + 1, nullptr, 16) == port) return true;
  }
  return false;
}

}  // namespace

std::vector<int> FreeLoopbackPorts(size_t count) {
  std::vector<int> descriptors;
  std::vector<int> ports;
  for (size_t i = 0; i < count; ++i) {
    const int descriptor = BoundToAnyPort();
    descriptors.push_back(descriptor);
    ports.push_back(descriptor < 0 ? 0 : PortOf(descriptor));
  }
  // Closing waits until every port is chosen; closed inside the first loop, a port could be picked
  // twice.
  for (int descriptor : descriptors) {
    if (descriptor >= 0) close(descriptor);
  }
  return ports;
}

int ListenOnLoopback(int backlog, int& port) {
  port = 0;
  const int descriptor = BoundToAnyPort();
  if (descriptor < 0) return -1;
  // A failed listen skips the assignment, so `port` is still 0 whenever -1 is returned.
  if (listen(descriptor, backlog) != 0 || (port = PortOf(descriptor)) == 0) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

bool LoopbackPortAnswers(int port) {
  int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return false;
  sockaddr_in address = LoopbackAddress(port);
  const bool answers = connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(descriptor);
  return answers;
}

bool PortListens(int port) {
  // An IPv6 socket that also takes IPv4 connections is listed only in tcp6.
  return TableHasListener("/proc/net/tcp", port) || TableHasListener("/proc/net/tcp6", port);
}

bool ClosedLoopbackPort::Hold(int port) {
  // Releasing first lets the same port be held again without colliding with this object's own
  // socket.
  Release();
  const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return false;
  // The stopped server's connections may linger in TIME_WAIT on the port.
  const int on = 1;
  setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = LoopbackAddress(port);
  if (bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(descriptor);
    return false;
  }
  descriptor_ = descriptor;
  port_ = PortOf(descriptor);
  return true;
}

// Resetting the descriptor makes a second call harmless, such as the destructor's after an
// explicit release.
void ClosedLoopbackPort::Release() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  port_ = 0;
}

}  // namespace q7::test
