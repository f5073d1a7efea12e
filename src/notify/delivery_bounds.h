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
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace q7 {

// A channel held to the bounds: its name, and how the notes call its
// messages ("SMS", "mail").
struct BoundedChannel {
  std::string name;
  std::string noun;
};

class DeliveryBounds {
 public:
  // The run starts now, by the clock of `env`; notes go to `notes`. The
  // channels are those a note names, in its order.
  DeliveryBounds(const Env& env, std::ostream& notes, std::vector<BoundedChannel> channels);

  // Whether a delivery on the channel named `channel` may start now. False
  // counts the message as not sent.
  bool MayStart(std::string_view channel);
  // What became of a delivery that started: `connectionFailed` for a
  // transport failure (a connection error or time-out, a server error, a
  // full disk), false for any answer of the server. The
  // failure that completes a row of max_consecutive_failures cuts the
  // channel off, with one line to the notes.
  void Record(std::string_view channel, bool connectionFailed);

  bool StopRequested() const { return env_.stop_request().Requested(); }

  // One line to the notes when max_run_s or a stop kept messages from
  // starting: how many per channel, and why.
  void ReportHeldBack();

 private:
  struct ChannelState {
    BoundedChannel channel;
    int failuresInARow = 0;
    bool cutOff = false;
    size_t heldBack = 0;  // not started for the run's time or a stop
  };
  // A channel the bounds were not given is added after those that were.
  ChannelState& StateOf(std::string_view channel);

  const Env& env_;
  std::ostream& notes_;
  const std::chrono::system_clock::time_point deadline_;
  bool past_deadline_ = false;
  std::vector<ChannelState> channels_;
};

}  // namespace q7
