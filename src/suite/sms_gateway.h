#pragma once
// The suite's SMS gateway object ("SMSGATE.SmsGateInterface"). The alert
// creates one per run before it sends SMS; on this platform the SMS library
// does the sending itself, so the object only has to exist and be creatable.
#include <string_view>

#include "platform/class_registry.h"
#include "platform/object.h"
#include "platform/outside/sms_gateway.h"

namespace q7 {

class SuiteSmsGateway final : public Object {};

// Puts SuiteSmsGateway under kSmsGatewayClassName.
void RegisterSuiteSmsGateway(ClassRegistry& registry);

}  // namespace q7
