#pragma once
// SIGTERM and SIGINT as a request to stop the run: systemd sends SIGTERM on
// `systemctl stop` and when a start takes too long, a person at a terminal
// presses Ctrl-C. The first signal lets the run finish the delivery in hand,
// close its channels, commit and answer with error 18; a second one ends the
// process at once, as the signal does by default.
//
// A signal handler can reach nothing but process-wide state, so the signal
// received is the one value of this kind that the program keeps outside its
// objects; only one StopSignals may exist at a time.
#include <csignal>

#include "platform/stop_request.h"

namespace q7 {

class StopSignals : public StopRequest {
 public:
  // Installs the handlers; the destructor puts back what was there before.
  StopSignals();
  ~StopSignals() override;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  bool Requested() const override { return Signal() != 0; }
  // The first signal received, 0 for none.
  int Signal() const;

 private:
  struct sigaction previous_term_ {};
  struct sigaction previous_int_ {};
};

}  // namespace q7
