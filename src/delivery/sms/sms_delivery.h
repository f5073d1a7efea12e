#pragma once
// One message on its way: the server text picks the transport, the message
// gives the number and text.
#include "delivery/sms/library_state.h"
#include "delivery/sms/sms_result.h"

namespace q7::sms {

// Sends `message` ("number,text") over the transport that `server` names,
// with the settings and gateway connection of `state`. Neither text is
// changed. May throw std::bad_alloc; every other failure is a result.
SmsResult DeliverSms(LibraryState& state, const char* server, const char* message);

}  // namespace q7::sms
