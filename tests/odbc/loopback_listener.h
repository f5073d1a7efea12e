#pragma once
// A TCP listener on a loopback port that answers nothing and counts what
// reaches it: the connections made and the bytes sent (a TDS pre-login and
// login, say). It serves from its own thread until it is destroyed; the
// figures also take in what has arrived but the thread has not seen yet, so
// a client that has returned is counted however late that thread runs.
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace q7::test {

class LoopbackListener {
 public:
  LoopbackListener();
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const { return port_; }
  size_t connections();
  size_t bytes();

 private:
  void Serve();
  // Accepts every connection waiting and reads every byte that has arrived,
  // closing the connections whose peer gave up. With mutex_ held.
  void TakeWhatArrived();

  int fd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  bool stop_ = false;
  std::vector<int> open_;
  size_t connections_ = 0;
  size_t bytes_ = 0;
  std::thread thread_;
};

}  // namespace q7::test
