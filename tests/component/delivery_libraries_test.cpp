// The host hands the delivery libraries their settings; a setting that a
// library refuses is an error naming the key, never a quiet fall-back to the
// library's defaults.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <vector>

#include "fixtures/alert_fixture.h"
#include "component/alert_types.h"
#include "component/cls_ret_term_datas.h"
#include "fixtures/host_run.h"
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

// A run owns the libraries it uses: loaded and configured once, whether the
// host checked them before the run or the run loaded them itself, and ended
// once, however the run went. Both libraries are the counting library of the
// tests, which logs every call it gets.
class DeliveryLibraryCallsTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddOperator("u1", "Lee", "lee@example.org", "13800000000");
    log_ = dir_ + "/calls";
    setenv("Q7_DELIVERY_CALL_LOG", log_.c_str(), 1);
    env_->settings().sms.library = std::string(Q7_BUILD_DIR) + "/libq7test_counting_sms.so";
    env_->settings().mail.library = std::string(Q7_BUILD_DIR) + "/libq7test_counting_mail.so";
    RequestParts parts;
    parts.notify = "mail=\"checked\" sms=\"checked\" infocenter=\"checked\"";
    parts.communication = "<Sms server=\"file:" + dir_ + "\"/>";
    request_ = Request(parts);
  }
  void TearDown() override {
    unsetenv("Q7_DELIVERY_CALL_LOG");
    AlertFixture::TearDown();
  }

  // The calls that `library` ("sms", "mail") got since the last Take, counted
  // by entry (and key, for ConfigureDelivery).
  std::map<std::string, int> Take(const std::string& library) {
    std::map<std::string, int> counted;
    std::ifstream in(log_ + "." + library);
    for (std::string line; std::getline(in, line);) ++counted[line];
    in.close();
    std::remove((log_ + "." + library).c_str());
    return counted;
  }

  std::string HostSettings() {
    const std::string path = dir_ + "/settings.toml";
    std::ofstream(path) << "[resources]\ndir = \"" << Q7_SOURCE_DIR << "/resources\"\n"
                        << "[sms]\nlibrary = \"" << env_->settings().sms.library << "\"\n"
                        << "[mail]\nlibrary = \"" << env_->settings().mail.library << "\"\n";
    return path;
  }

  std::string log_;
  std::string request_;
};

// One configuration per key: a second sequence shows as a count of two.
void ExpectConfiguredOnce(const std::map<std::string, int>& calls) {
  int keys = 0;
  for (const auto& [call, count] : calls) {
    if (!call.starts_with("ConfigureDelivery ")) continue;
    ++keys;
    EXPECT_EQ(count, 1) << call;
  }
  EXPECT_GT(keys, 0) << "the library was never configured";
}

int CountOf(const std::map<std::string, int>& calls, const std::string& call) {
  auto found = calls.find(call);
  return found == calls.end() ? 0 : found->second;
}

TEST_F(DeliveryLibraryCallsTest, TheCommandLineConfiguresAndEndsEachLibraryOncePerRun) {
  struct Case {
    const char* what;
    bool expiring;  // an asset to tell about
    int sent;       // SMSCall and Warn_NoFile each
  } cases[] = {
      {"a run with nothing to tell", false, 0},
      {"a run that tells the operator", true, 1},
  };
  const std::string settings = HostSettings();
  std::ofstream(dir_ + "/request.xml") << request_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.expiring) AddExpiringAsset(1, "C1", "Desk");
    const HostOutcome o = RunHost(dir_, "alert request.xml --config " + settings);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const auto sms = Take("sms"), mail = Take("mail");
    ExpectConfiguredOnce(sms);
    ExpectConfiguredOnce(mail);
    EXPECT_EQ(CountOf(sms, "SMSCall"), c.sent);
    EXPECT_EQ(CountOf(sms, "CloseDelivery"), 1);
    EXPECT_EQ(CountOf(mail, "Warn_NoFile"), c.sent);
    EXPECT_EQ(CountOf(mail, "IniSend"), c.sent);
    EXPECT_EQ(CountOf(mail, "CloseSend"), c.sent);
    // Unset, so not handed over: a library of a site's own may not know it.
    EXPECT_EQ(CountOf(mail, "ConfigureDelivery message_id_domain"), 0);
  }
}

// A host that keeps clsRetTermDatas between runs: each run ends the SMS
// library once, by the time Alert returns, and the end of an earlier run's
// instance adds nothing to a later run.
TEST_F(DeliveryLibraryCallsTest, AKeptComponentEndsEveryRunOnce) {
  AddExpiringAsset(1, "C1", "Desk");
  auto host = env_->Create<clsRetTermDatas>(kClsRetTermDatasClassName);
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    EXPECT_EQ(Attribute(host->Alert(request_), "success"), "1");
    const auto sms = Take("sms"), mail = Take("mail");
    ExpectConfiguredOnce(sms);
    ExpectConfiguredOnce(mail);
    EXPECT_EQ(CountOf(sms, "SMSCall"), 1);
    EXPECT_EQ(CountOf(sms, "CloseDelivery"), 1);
    EXPECT_EQ(CountOf(mail, "CloseSend"), 1);
  }
  host.reset();
  EXPECT_EQ(CountOf(Take("sms"), "CloseDelivery"), 0) << "the last run was ended already";
}

}  // namespace
}  // namespace q7::test
