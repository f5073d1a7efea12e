#pragma once
// A bound of a test's own on a step that a fault would make hang (a statement
// time-out that never fires): past it the test program ends at once with a
// message, well before ctest's TIMEOUT would, and names the step.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace q7::test {

class Watchdog {
 public:
  Watchdog(std::chrono::seconds bound, std::string step)
      : step_(std::move(step)), thread_([this, bound] { Watch(bound); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    woken_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  void Watch(std::chrono::seconds bound) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (woken_.wait_for(lock, bound, [this] { return done_; })) return;
    std::fprintf(stderr, "watchdog: %s did not end within %lld s\n", step_.c_str(),
                 static_cast<long long>(bound.count()));
    std::_Exit(1);
  }

  std::string step_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace q7::test
