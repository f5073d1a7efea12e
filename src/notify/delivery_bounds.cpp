#include "notify/delivery_bounds.h"

namespace q7 {
namespace {

const char* NameOf(DeliveryChannel channel) { return channel == DeliveryChannel::kSms ? "SMS" : "mail"; }

}  // namespace

DeliveryBounds::DeliveryBounds(const Env& env, std::ostream& notes)
    : env_(env),
      notes_(notes),
      deadline_(env.clock().Now() + std::chrono::seconds(env.settings().delivery.max_run_s)) {}

DeliveryBounds::ChannelState& DeliveryBounds::StateOf(DeliveryChannel channel) {
  return channel == DeliveryChannel::kSms ? sms_ : mail_;
}

bool DeliveryBounds::MayStart(DeliveryChannel channel) {
  ChannelState& state = StateOf(channel);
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

void DeliveryBounds::Record(DeliveryChannel channel, bool connectionFailed) {
  ChannelState& state = StateOf(channel);
  state.failuresInARow = connectionFailed ? state.failuresInARow + 1 : 0;
  const int most = env_.settings().delivery.max_consecutive_failures;
  if (state.cutOff || state.failuresInARow < most) return;
  state.cutOff = true;
  notes_ << "q7faalert: " << NameOf(channel) << ": " << most
         << " transport failures (connection errors, time-outs, server errors, a full "
            "disk) in a row at the server ([delivery] "
            "max_consecutive_failures); the run's remaining "
         << NameOf(channel) << " messages are not sent\n"
         << std::flush;
}

void DeliveryBounds::ReportHeldBack() {
  if (sms_.heldBack == 0 && mail_.heldBack == 0) return;
  notes_ << "q7faalert: "
         << (past_deadline_ ? "the run passed [delivery] max_run_s = " +
                                 std::to_string(env_.settings().delivery.max_run_s) + " s"
                           : std::string("the run was told to stop"))
         << "; not started, so not sent: SMS " << sms_.heldBack << ", mail " << mail_.heldBack
         << "\n"
         << std::flush;
}

}  // namespace q7
