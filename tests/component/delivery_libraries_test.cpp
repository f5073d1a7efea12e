// The host hands the delivery libraries their settings; a setting that a
// library refuses is an error naming the key, never a quiet fall-back to the
// library's defaults.
#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/outside/delivery_libraries.h"

namespace q7::test {
namespace {

std::string RefusalOf(void (*load)(const Settings&), const Settings& settings) {
  try {
    load(settings);
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), errnum::kInvalidArgument) << e.description();
    return e.description();
  }
  return "";
}

void LoadMail(const Settings& s) { LoadMailLibrary(s); }
void LoadSms(const Settings& s) { LoadSmsLibrary(s); }

TEST(DeliveryLibrariesTest, ARefusedSettingIsAnErrorNamingTheKey) {
  struct Case {
    const char* what;
    void (*load)(const Settings&);
    void (*change)(Settings&);
    const char* key;  // "" when the settings serve
  } cases[] = {
      {"mail defaults", LoadMail, [](Settings&) {}, ""},
      {"sms defaults", LoadSms, [](Settings&) {}, ""},
      {"unknown transport", LoadMail, [](Settings& s) { s.mail.transport = "smtpx"; },
       "mail.transport"},
      {"mail timeout 0", LoadMail, [](Settings& s) { s.mail.timeout_s = 0; }, "mail.timeout_s"},
      {"sms timeout past an hour", LoadSms, [](Settings& s) { s.sms.timeout_s = 3601; },
       "sms.timeout_s"},
      {"unknown code page", LoadSms,
       [](Settings& s) { s.regional.ansi_code_page = "NO-SUCH-CP"; }, "regional.ansi_code_page"},
      {"sms gateway with a query", LoadSms,
       [](Settings& s) { s.sms.gateways = {"http://127.0.0.1:13013/cgi-bin/sendsms?user=x"}; },
       "sms.gateways"},
      {"sms outbox with a .. step", LoadSms,
       [](Settings& s) { s.sms.outbox_dirs = {"/tmp/../tmp"}; }, "sms.outbox_dirs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings settings;
    settings.mail.password = "pw-not-shown";
    c.change(settings);
    const std::string refusal = RefusalOf(c.load, settings);
    if (*c.key == '\0') {
      EXPECT_EQ(refusal, "");
      continue;
    }
    EXPECT_NE(refusal.find(std::string("refuses the setting ") + c.key), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find("smtpx"), std::string::npos) << "the value is not shown";
    EXPECT_EQ(refusal.find("pw-not-shown"), std::string::npos);
  }
}

}  // namespace
}  // namespace q7::test
