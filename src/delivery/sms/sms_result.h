#pragma once
// What one SMSCall reports back. The caller only distinguishes Sent from the
// rest; the other values tell an operator reading a trace where it stopped.
#include <cstdint>

namespace q7::sms {

enum class SmsResult : int32_t {
  kSent = 1,                // the gateway accepted the message, or it is in the outbox
  kNothingToSend = 0,       // no number to send to
  kRefused = 2,             // the gateway answered, but not with an accept
  kTransportFailure = -1,   // unreachable, timed out, an HTTP 5xx, or the outbox could not be written
  kNoTransport = 3,         // the server text names no transport this library knows
  kNotAllowed = 4,          // a gateway or outbox folder that the settings do not list
};

}  // namespace q7::sms
