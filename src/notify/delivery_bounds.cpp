/*
 * Decides before each message whether a channel may still send, and learns from each outcome.
 * MayStart refuses once the channel is cut off, the deadline has passed or a stop is requested;
 * Record feeds the count of failures that cuts a channel off. ReportHeldBack then sums up what the
 * deadline or the stop held back.
 */
#include "notify/delivery_bounds.h"

#include <utility>

namespace q7 {

DeliveryBounds::DeliveryBounds(const Env& env, std::ostream& notes,
                               std::vector<BoundedChannel> channels)
    : env_(env),
      notes_(notes),
      deadline_(env.clock().Now() + std::chrono::seconds(env.settings().delivery.max_run_s)) {
  for (BoundedChannel& channel : channels) channels_.push_back({std::move(channel)});
}

DeliveryBounds::ChannelState& DeliveryBounds::StateOf(std::string_view channel) {
  for (ChannelState& state : channels_) {
    if (state.channel.name == channel) return state;
  }
  // A channel not listed at construction gets a state on first use, with its name as its noun.
  return channels_.emplace_back(ChannelState{{std::string(channel), std::string(channel)}});
}

bool DeliveryBounds::MayStart(std::string_view channel) {
  ChannelState& state = StateOf(channel);
  // Returns before heldBack is counted: Record has already announced that this channel's remaining
  // messages are not sent.
  if (state.cutOff) return false;
  // The bound is whole seconds: the clock's tick is close enough, and costs
  // a message next to nothing.
  if (!past_deadline_ && env_.clock().CoarseNow() >= deadline_) past_deadline_ = true;
  if (past_deadline_ || StopRequested()) {
    ++state.heldBack;
    return false;
  }
  return true;
}

void DeliveryBounds::Record(std::string_view channel, bool connectionFailed) {
  ChannelState& state = StateOf(channel);
  // Any outcome but a transport failure restarts the count: with a limit of 3, two failures, a
  // success and a failure leave it at 1.
  state.failuresInARow = connectionFailed ? state.failuresInARow + 1 : 0;
  const int most = env_.settings().delivery.max_consecutive_failures;
  // Testing cutOff here keeps the note below to one per channel.
  if (state.cutOff || state.failuresInARow < most) return;
  state.cutOff = true;
  const std::string& noun = state.channel.noun;
  notes_ << "q7faalert: " << noun << ": " << most
         << " transport failures (connection errors, time-outs, server errors, a full "
            "disk) in a row at the server ([delivery] "
            "max_consecutive_failures); the run's remaining "
         << noun << " messages are not sent\n"
         << std::flush;
}

void DeliveryBounds::ReportHeldBack() {
  size_t heldBack = 0;
  for (const ChannelState& state : channels_) heldBack += state.heldBack;
  if (heldBack == 0) return;
  // When the deadline has passed and a stop was requested too, the deadline is the reason given.
  notes_ << "q7faalert: "
         << (past_deadline_ ? "the run passed [delivery] max_run_s = " +
                                 std::to_string(env_.settings().delivery.max_run_s) + " s"
                           : std::string("the run was told to stop"))
         << "; not started, so not sent:";
  for (size_t i = 0; i < channels_.size(); ++i) {
    notes_ << (i ? ", " : " ") << channels_[i].channel.noun << " " << channels_[i].heldBack;
  }
  notes_ << "\n" << std::flush;
}

}  // namespace q7
