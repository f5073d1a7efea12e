// alert --once-per-period, as the service unit runs it: the ledger is kept
// whatever the settings file says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixtures/alert_fixture.h"
#include "fixtures/host_run.h"

namespace q7::test {
namespace {

class OncePerPeriodFlagTest : public AlertFixture {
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
    requestParts.notify = "mail=\"checked\" sms=\"checked\" infocenter=\"\"";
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
  void Run(const std::string& flags) {
    const HostOutcome o = RunHost(dir_, "alert request.xml --config settings.toml " + flags);
    ASSERT_EQ(o.exitCode, 0) << o.err;
  }
};

TEST_F(OncePerPeriodFlagTest, KeepsTheLedgerThatTheSettingsFileLeavesOff) {
  Run("--once-per-period");
  EXPECT_EQ(Delivered(), std::make_pair(1L, 1L));
  Run("--once-per-period");
  EXPECT_EQ(Delivered(), std::make_pair(1L, 1L)) << "the second run of the period sends nothing";
  Run("");
  EXPECT_EQ(Delivered(), std::make_pair(2L, 2L)) << "without the flag the settings file decides";
}

}  // namespace
}  // namespace q7::test
