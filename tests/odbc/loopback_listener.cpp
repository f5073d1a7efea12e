/*
 * One background thread takes connections one at a time, throws away what they send and adds to
 * atomic counters that a test can read meanwhile. Each wait for input ends within about 50 ms, so
 * both loops soon see the stop flag.
 */
#include "odbc/loopback_listener.h"

#include "harness/loopback_ports.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace q7::test {
namespace {

constexpr int kPollMs = 50;

bool Readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, kPollMs) > 0;
}

}  // namespace

LoopbackListener::LoopbackListener() {
  fd_ = ListenOnLoopback(8, port_);
  if (fd_ < 0) {
    ADD_FAILURE() << "cannot listen on a loopback port";
    return;
  }
  thread_ = std::thread([this] { Serve(); });
}

// The join comes before the close, so the thread cannot poll or accept on a closed descriptor. No
// thread was started if listening failed.
LoopbackListener::~LoopbackListener() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
}

void LoopbackListener::Serve() {
  while (!stop_) {
    if (!Readable(fd_)) continue;
    const int connection = accept(fd_, nullptr, nullptr);
    if (connection < 0) continue;
    ++connections_;
    Drain(connection);
    close(connection);
  }
}

// Reads until the peer gives up (it waits for an answer that never comes).
void LoopbackListener::Drain(int connection) {
  char buffer[4096];
  while (!stop_) {
    if (!Readable(connection)) continue;
    const ssize_t got = read(connection, buffer, sizeof buffer);
    if (got <= 0) return;
    bytes_ += static_cast<size_t>(got);
  }
}

}  // namespace q7::test
