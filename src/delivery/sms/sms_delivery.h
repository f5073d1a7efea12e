#pragma once
// One message on its way: the server text picks the transport, the settings
// say whether it may be used, the message gives the number and text.
#include "delivery/sms/library_state.h"
#include "delivery/sms/sms_result.h"

namespace q7::sms {

// Sends `message` ("number,text") over the transport that `server` names,
// with the settings and run resources of `state`. A gateway or outbox folder
// that the settings do not list gets kNotAllowed, and nothing is sent to it or
// written there. Every result but kSent and kNothingToSend is told on stderr,
// once per distinct reason and run. Neither text is changed. May throw
// std::bad_alloc; every other failure is a result.
SmsResult DeliverSms(LibraryState& state, const char* server, const char* message);

}  // namespace q7::sms
