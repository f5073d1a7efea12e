#include "suite/register_suite.h"

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/outside/login_component.h"
#include "platform/outside/message_centre.h"
#include "suite/sms_gateway.h"

namespace q7 {
namespace {

// The host finds the suite's components only through these registrations; a
// missing one shows in a run as "can't create object".
TEST(SuiteRegistry, CreatesEveryComponentTheAlertAsksFor) {
  Env env;
  RegisterSuiteClasses(env.classes());
  EXPECT_NO_THROW(env.Create<LoginComponent>(kLoginComponentClassName));
  EXPECT_NO_THROW(env.Create<MessageCentre>(kMessageCentreClassId));
  EXPECT_NO_THROW(env.Create<SuiteSmsGateway>(kSmsGatewayClassName));
}

}  // namespace
}  // namespace q7
