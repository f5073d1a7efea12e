// alert --mark-sent as a site runs it after an upgrade: the period that an
// older version told is recorded in the notice ledger, and nothing is sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixtures/alert_fixture.h"
#include "fixtures/host_run.h"

namespace q7::test {
namespace {

class MarkSentTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddOperator("u1", "Lee", "lee@example.org", "13800001234");
    AddExpiringAsset(1, "C1", "Desk");
    std::filesystem::create_directories(dir_ + "/sms");
    // A settings file from before the ledger: once_per_period is not set.
    std::ofstream(dir_ + "/settings.toml")
        << "[resources]\ndir = \"" << Q7_SOURCE_DIR << "/resources\"\n"
        << "[mail]\nmaildir = \"" << dir_ << "/maildir\"\n"
        << "[sms]\noutbox_dirs = [\"" << dir_ << "/sms\"]\n";
    RequestParts requestParts;
    requestParts.notify = "mail=\"checked\" sms=\"checked\" infocenter=\"checked\"";
    requestParts.communication = "<Sms server=\"file:" + dir_ + "/sms\"/>";
    std::ofstream(dir_ + "/request.xml") << Request(requestParts);
  }
  // The mails and SMS delivered so far.
  std::pair<long, long> Delivered() {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir_ + "/maildir/new", ec), end;
    std::ifstream sms(dir_ + "/sms/sms.jsonl");
    return {ec ? 0 : std::distance(it, end),
            std::count(std::istreambuf_iterator<char>(sms), {}, '\n')};
  }
};

// What cannot go with --mark-sent is refused before anything is read: no
// file is written, nothing recorded, posted or sent.
TEST_F(MarkSentTest, RefusesWhatItCannotGoWith) {
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"--mark-sent --dry-run --once-per-period", "give one of them"},
      {"--mark-sent --once-per-period --logs out.json", "leave out --logs, --metrics and --summary"},
      {"--mark-sent --once-per-period --metrics out.prom", "leave out --logs, --metrics and --summary"},
      {"--mark-sent --once-per-period --summary", "leave out --logs, --metrics and --summary"},
      {"--dry-run --metrics out.prom", "--dry-run writes and sends nothing"},
      // The settings file leaves the ledger off.
      {"--mark-sent", "add --once-per-period or set [delivery] once_per_period = true"},
  };
  for (const Case& c : cases) {
    const HostOutcome o = RunHost(dir_, std::string("alert request.xml --config settings.toml ") + c.args);
    EXPECT_EQ(o.exitCode, 2) << c.args << "\n" << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << c.args << "\n" << o.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.json"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.prom"));
  EXPECT_EQ(Delivered(), std::make_pair(0L, 0L));
  EXPECT_EQ(SystemCount("SELECT count(*) FROM FA_NoticeLedger"), 0);
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 0);
}

}  // namespace
}  // namespace q7::test
