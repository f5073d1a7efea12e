#pragma once
// A sendsms gateway on a loopback port that accepts the first `answered`
// messages (HTTP 202, as Kannel's smsbox answers) and holds every later
// request unanswered until Release(). A run that sends to it cannot get past
// that message, however fast or slow the machine, until the test lets it: a
// test that must meet a run in the middle of its deliveries waits for it
// there instead of racing it.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace q7::test {

class HeldGateway {
 public:
  explicit HeldGateway(size_t answered);
  ~HeldGateway();
  HeldGateway(const HeldGateway&) = delete;
  HeldGateway& operator=(const HeldGateway&) = delete;

  std::string Url() const;
  // Answers the requests held and every one after them.
  void Release();
  // The `to` of every request received so far, answered or held, in order.
  std::vector<std::string> Numbers() const;
  // Waits until a request is held, that is until a run stands at the gate;
  // false when none came within `bound` (a hang guard).
  bool WaitForHeld(std::chrono::seconds bound);

 private:
  struct Client {
    int descriptor;
    std::string pending;
    size_t held = 0;
  };
  void Serve();
  void Accept();
  // Reads what arrived and answers or holds each whole request; false when
  // the client has gone.
  bool Read(Client& client);
  bool AnswerHeld(Client& client);

  const size_t answered_at_most_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::vector<Client> clients_;  // the serving thread's own
  mutable std::mutex mutex_;
  size_t answered_ = 0;
  bool released_ = false;
  size_t held_ = 0;
  std::condition_variable held_changed_;
  std::vector<std::string> numbers_;
  std::thread thread_;
};

}  // namespace q7::test
