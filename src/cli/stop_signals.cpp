#include "cli/stop_signals.h"

#include <atomic>

namespace q7 {
namespace {

std::atomic<int> signalReceived{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

void OnStopSignal(int number) {
  int none = 0;
  if (signalReceived.compare_exchange_strong(none, number)) return;
  // The second signal: the default action, which ends the process.
  std::signal(number, SIG_DFL);
  std::raise(number);
}

void Install(int number, struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Reads and writes in progress go on; the run asks between deliveries.
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, &previous);
}

}  // namespace

StopSignals::StopSignals() {
  signalReceived = 0;
  Install(SIGTERM, previous_term_);
  Install(SIGINT, previous_int_);
}

StopSignals::~StopSignals() {
  sigaction(SIGTERM, &previous_term_, nullptr);
  sigaction(SIGINT, &previous_int_, nullptr);
}

int StopSignals::Signal() const { return signalReceived.load(); }

}  // namespace q7
