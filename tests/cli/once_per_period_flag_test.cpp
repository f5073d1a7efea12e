// alert --once-per-period, as the service unit runs it: the ledger is kept
// whatever the settings file says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixtures/file_delivery_site.h"
#include "fixtures/host_run.h"

namespace q7::test {
namespace {

class OncePerPeriodFlagTest : public FileDeliverySite {
 protected:
  void SetUp() override {
    FileDeliverySite::SetUp();
    SetUpSite("mail=\"checked\" sms=\"checked\" infocenter=\"\"");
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
