// Loopback TCP ports for the test servers: ports free at the moment of the
// call, and whether a server has begun to listen on one.
#pragma once

#include <cstddef>
#include <vector>

namespace q7::test {

// `count` ports that are free now, all different (held open together while
// they are chosen); 0 in place of a port that could not be had.
std::vector<int> FreeLoopbackPorts(size_t count);

// True when a connection to 127.0.0.1:port is accepted.
bool LoopbackPortAnswers(int port);

// True when a socket of this machine listens on `port`, as the kernel's socket
// table says: for a server that takes any connection to its port for a client
// of its own (Kannel's box port), where a probe would be seen as one.
bool PortListens(int port);

// A loopback port held closed: a socket bound to it that never listens, so a
// connection there is refused at once, and the kernel gives the port to no
// other socket that asks for any free one. A test that needs "a server that
// is gone" holds its port so: a port merely left free may be handed to
// another suite's listener, which the test's client would then reach.
class ClosedLoopbackPort {
 public:
  ClosedLoopbackPort() = default;
  ~ClosedLoopbackPort() { Release(); }
  ClosedLoopbackPort(const ClosedLoopbackPort&) = delete;
  ClosedLoopbackPort& operator=(const ClosedLoopbackPort&) = delete;

  // Holds `port`, or one the kernel picks for 0; false when it cannot be
  // bound (then nothing is held).
  bool Hold(int port = 0);
  // Lets the port go, so that a server may listen on it again.
  void Release();
  int port() const { return port_; }

 private:
  int descriptor_ = -1;
  int port_ = 0;
};

// A socket (close-on-exec) listening on a loopback port the kernel picked,
// with `backlog`; its port in `port`. -1 when it cannot listen.
int ListenOnLoopback(int backlog, int& port);

}  // namespace q7::test
