#include "harness/loopback_ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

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

// Returns 0 when the port cannot be read, the same value that stands for "no port" in the results
// below.
int PortOf(int descriptor) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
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
  // Closing waits until the last bind is done, since a port released earlier could be picked again
  // for a later entry.
  for (int descriptor : descriptors) {
    if (descriptor >= 0) close(descriptor);
  }
  return ports;
}

int ListenOnLoopback(int backlog, int& port) {
  port = 0;
  const int descriptor = BoundToAnyPort();
  if (descriptor < 0) return -1;
  // The port is stored only once listen has succeeded, so a return of -1 always comes with port 0.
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

}  // namespace q7::test
