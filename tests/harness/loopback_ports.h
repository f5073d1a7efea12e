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

// A socket (close-on-exec) listening on a loopback port the kernel picked,
// with `backlog`; its port in `port`. -1 when it cannot listen.
int ListenOnLoopback(int backlog, int& port);

}  // namespace q7::test
