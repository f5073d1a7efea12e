/*
 * Binds the class name to a creator that makes a new SuiteSmsGateway per call and ignores the Env.
 */
#include "suite/sms_gateway.h"

#include <memory>

namespace q7 {

void RegisterSuiteSmsGateway(ClassRegistry& registry) {
  registry.Register(kSmsGatewayClassName, [](Env&) { return std::make_shared<SuiteSmsGateway>(); });
}

}  // namespace q7
