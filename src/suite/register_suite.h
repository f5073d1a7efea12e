#pragma once
// Registration of every outside component that the suite provides: the login
// component, the message centre, the SMS gateway object and the resource
// store's classes. The host calls it once on its registry.
#include "platform/class_registry.h"

namespace q7 {

void RegisterSuiteClasses(ClassRegistry& registry);

}  // namespace q7
