#pragma once
// The outbox transport: messages collected as JSON lines in DIR/sms.jsonl, for
// sites without a gateway and for the demo, which shows what was sent.
#include <string>
#include <string_view>

#include "delivery/sms/sms_message.h"
#include "delivery/sms/sms_result.h"

namespace q7::sms {

// Appends one line {"to":...,"text":...,"server":...} to `folder`/sms.jsonl,
// creating the folder (and its parents, owner-only) and the file (owner-only)
// when missing. The three fields are converted from `charset` to UTF-8.
// The line goes out in one write(2) on an O_APPEND descriptor, so lines of
// several processes appending at once never interleave. Credentials have no
// place in the line. Returns kSent, or kTransportFailure when the folder or
// file cannot be made or written.
SmsResult AppendToOutbox(const std::string& folder, const SmsMessage& message,
                         std::string_view server, const std::string& charset);

}  // namespace q7::sms
