#pragma once
// A TCP listener on a loopback port that answers nothing and counts what
// reaches it: the connections made and the bytes sent (a TDS pre-login and
// login, say). It serves from its own thread until it is destroyed.
#include <atomic>
#include <cstddef>
#include <thread>

namespace q7::test {

class LoopbackListener {
 public:
  LoopbackListener();
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const { return port_; }
  size_t connections() const { return connections_; }
  size_t bytes() const { return bytes_; }

 private:
  void Serve();
  void Drain(int connection);

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> connections_{0};
  std::atomic<size_t> bytes_{0};
  std::thread thread_;
};

}  // namespace q7::test
