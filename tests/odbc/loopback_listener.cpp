#include "odbc/loopback_listener.h"

#include "harness/loopback_ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace q7::test {
namespace {

constexpr int kPollMs = 50;

}  // namespace

LoopbackListener::LoopbackListener() {
  fd_ = ListenOnLoopback(8, port_);
  if (fd_ < 0 || fcntl(fd_, F_SETFL, O_NONBLOCK) != 0) {
    ADD_FAILURE() << "cannot listen on a loopback port";
    return;
  }
  thread_ = std::thread([this] { Serve(); });
}

LoopbackListener::~LoopbackListener() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  if (thread_.joinable()) thread_.join();
  for (int connection : open_) close(connection);
  if (fd_ >= 0) close(fd_);
}

size_t LoopbackListener::connections() {
  std::lock_guard<std::mutex> lock(mutex_);
  TakeWhatArrived();
  return connections_;
}

size_t LoopbackListener::bytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  TakeWhatArrived();
  return bytes_;
}

void LoopbackListener::TakeWhatArrived() {
  for (int connection; (connection = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
    ++connections_;
    open_.push_back(connection);
  }
  char buffer[4096];
  auto drained = [this, &buffer](int connection) {
    for (;;) {
      const ssize_t got = read(connection, buffer, sizeof buffer);
      if (got > 0) {
        bytes_ += static_cast<size_t>(got);
        continue;
      }
      const bool peer_gone = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
      if (peer_gone) close(connection);
      return peer_gone;
    }
  };
  open_.erase(std::remove_if(open_.begin(), open_.end(), drained), open_.end());
}

// Waits for a connection or bytes on any of them and takes them in.
void LoopbackListener::Serve() {
  std::vector<pollfd> watched;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
      TakeWhatArrived();
      watched.assign(1, pollfd{fd_, POLLIN, 0});
      for (int connection : open_) watched.push_back(pollfd{connection, POLLIN, 0});
    }
    poll(watched.data(), watched.size(), kPollMs);
  }
}

}  // namespace q7::test
