/*
 * Forwards the caller's registry to four registration functions in turn, the resource classes
 * last, and adds no class of its own.
 */
#include "suite/register_suite.h"

#include "suite/login_component.h"
#include "suite/message_centre.h"
#include "suite/resource_services.h"
#include "suite/sms_gateway.h"

namespace q7 {

void RegisterSuiteClasses(ClassRegistry& registry) {
  RegisterSuiteLogin(registry);
  RegisterSuiteMessageCentre(registry);
  RegisterSuiteSmsGateway(registry);
  RegisterResourceClasses(registry);
}

}  // namespace q7
