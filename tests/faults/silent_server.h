#pragma once
// A server on a loopback port that accepts every connection and then never
// answers (after an optional greeting, as an SMTP server that hangs after its
// 220): what a hung gateway or mail server looks like to a client.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace q7::test {

class SilentServer {
 public:
  explicit SilentServer(std::string greeting = "");
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int port() const { return port_; }
  // Connections accepted so far.
  int accepted() const { return accepted_.load(); }

 private:
  void Serve();

  std::string greeting_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::vector<int> clients_;
  std::thread thread_;
};

}  // namespace q7::test
