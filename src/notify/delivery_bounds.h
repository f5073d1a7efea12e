#pragma once
// The bounds of one run's deliveries, asked before every SMS and mail:
//   - a stop request (SIGTERM, SIGINT): the delivery in progress finishes,
//     none starts after it;
//   - [delivery] max_run_s: past it no delivery starts;
//   - [delivery] max_consecutive_failures: after that many transport failures
//     in a row at one channel's server (a connection error or time-out, an
//     HTTP 5xx of the gateway, a full disk under the Maildir or outbox: the
//     libraries' result -1), that channel's remaining messages are not sent.
//     An answer of the server (a refused recipient too) ends the row.
// A message that may not start counts as not sent and costs no time, so a
// run with a dead or silent server ends in bounded time. With servers that
// answer and a run shorter than max_run_s, every delivery starts as before.
#include <chrono>
#include <cstddef>
#include <ostream>

#include "platform/env.h"

namespace q7 {

enum class DeliveryChannel { kSms, kMail };

class DeliveryBounds {
 public:
  // The run starts now, by the clock of `env`; notes go to `notes`.
  DeliveryBounds(const Env& env, std::ostream& notes);

  // Whether a delivery on `channel` may start now. False counts the message
  // as not sent.
  bool MayStart(DeliveryChannel channel);
  // What became of a delivery that started: `connectionFailed` for a
  // transport failure (a connection error or time-out, a server error, a
  // full disk), false for any answer of the server. The
  // failure that completes a row of max_consecutive_failures cuts the
  // channel off, with one line to the notes.
  void Record(DeliveryChannel channel, bool connectionFailed);

  bool StopRequested() const { return env_.stop_request().Requested(); }

  // One line to the notes when max_run_s or a stop kept messages from
  // starting: how many per channel, and why.
  void ReportHeldBack();

 private:
  struct ChannelState {
    int failuresInARow = 0;
    bool cutOff = false;
    size_t heldBack = 0;  // not started for the run's time or a stop
  };
  ChannelState& StateOf(DeliveryChannel channel);

  const Env& env_;
  std::ostream& notes_;
  const std::chrono::system_clock::time_point deadline_;
  bool past_deadline_ = false;
  ChannelState sms_, mail_;
};

}  // namespace q7
