/*
 * A background thread polls the listening socket and a wake pipe together, and accepted clients
 * stay open until the destructor has stopped that thread.
 */
#include "silent_server.h"

#include "harness/loopback_ports.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace q7::test {

SilentServer::SilentServer(std::string greeting) : greeting_(std::move(greeting)) {
  listener_ = ListenOnLoopback(64, port_);
  if (listener_ < 0 || pipe2(wake_, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot listen on a loopback port");
  }
  // Started last, because Serve() uses the listener and the pipe at once.
  thread_ = std::thread([this] { Serve(); });
}

SilentServer::~SilentServer() {
  [[maybe_unused]] const ssize_t woken = write(wake_[1], "x", 1);
  // Joining before the closes leaves clients_ and the descriptors to this thread alone.
  thread_.join();
  for (int client : clients_) close(client);
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

void SilentServer::Serve() {
  for (;;) {
    pollfd waits[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) continue;
    // Checked before accepting, so shutdown wins over connections still queued.
    if (waits[1].revents != 0) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    if (!greeting_.empty()) {
      [[maybe_unused]] const ssize_t sent = send(client, greeting_.data(), greeting_.size(), MSG_NOSIGNAL);
    }
    // Held open and never read: the client waits for an answer.
    clients_.push_back(client);
    // Raised after the greeting's send, so a counted client has already been greeted if one was
    // set.
    ++accepted_;
  }
}

}  // namespace q7::test
