// Every statement bounded, through the real program: a statement that runs
// past [database] command_timeout_s ends with the timeout error, one that
// would take more memory than [database] max_memory_mb ends with an error and
// not the process; the next run on the same databases works.
#include <gtest/gtest.h>

#include <fstream>

#include "fixtures/alert_fixture.h"
#include "data/operators.h"
#include "fixtures/host_run.h"
#include "platform/database/database_errors.h"

namespace q7::test {
namespace {

struct Case {
  const char* what;
  const char* work;  // a condition on the asset type row `t`
  const char* settings;  // the [database] keys of the run
  int32_t number;
  const char* named;  // in the description
};

// Sums of maxima of 8,000 texts of 2 MB, each made anew for the row `t`:
// many short steps, as SQLite checks the clock every few thousand of them.
// Far more work than any machine does within the bound of 1 s (16 GB of
// text), so that the run ends at the bound, never by finishing first.
const std::string& LongWorkPerRow() {
  static const std::string filter = [] {
    std::string text;
    for (int group = 0; group < 80; ++group) {
      text += group == 0 ? "max(" : " + max(";
      for (int i = 0; i < 100; ++i) {
        if (i > 0) text += ", ";
        text += "length(hex(zeroblob(1000000 + length(t.sNum) + " +
                std::to_string(group * 100 + i) + ")))";
      }
      text += ")";
    }
    return text + " > 0";
  }();
  return filter;
}

class StatementBoundsTest : public AlertFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddOperator("u1", "Lee", nullptr, nullptr);
    AddExpiringAsset(1, "C1", "Desk");
  }
  // The expiring-asset statement reads the asset types through a view that
  // does `work` on each of them; none: the table itself.
  void AssetTypesDoing(const std::string& work) {
    if (work.empty()) {
      AccountSql("DROP VIEW fa_AssetTypes; ALTER TABLE fa_AssetTypeRows RENAME TO fa_AssetTypes;");
      return;
    }
    AccountSql("ALTER TABLE fa_AssetTypes RENAME TO fa_AssetTypeRows; CREATE VIEW fa_AssetTypes AS "
               "SELECT t.sNum AS sNum, t.sName AS sName FROM fa_AssetTypeRows t WHERE " + work + ";");
  }
  HostOutcome RunWith(const std::string& databaseKeys) {
    std::ofstream(dir_ + "/settings.toml") << "[resources]\ndir = \"" << Q7_SOURCE_DIR
                                           << "/resources\"\n[database]\n" << databaseKeys;
    std::ofstream(dir_ + "/request.xml") << Request(RequestParts{});
    // A run of its own bound: a statement bound that never fires ends the
    // test in 60 s (exit 124), not at ctest's TIMEOUT.
    return RunHost(dir_, "alert request.xml --config settings.toml", "", "timeout -k 5 60 ");
  }
};

TEST_P(StatementBoundsTest, EndsWithItsErrorAndTheNextRunWorks) {
  const Case& c = GetParam();
  AssetTypesDoing(c.work);
  const HostOutcome bounded = RunWith(c.settings);
  EXPECT_EQ(bounded.exitCode, 0) << bounded.err;
  EXPECT_EQ(Attribute(bounded.out, "success"), std::to_string(c.number)) << bounded.out;
  EXPECT_NE(Attribute(bounded.out, "description").find(c.named), std::string::npos) << bounded.out;
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 0);

  AssetTypesDoing("");
  const HostOutcome next = RunWith(c.settings);
  EXPECT_EQ(Attribute(next.out, "success"), "1") << next.out << next.err;
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    AssetTypeViews, StatementBoundsTest,
    ::testing::Values(
        // Seconds of work on the asset type row.
        Case{"LongWorkPerRow", LongWorkPerRow().c_str(), "command_timeout_s = 1\n", errnum::kDbBusy,
             "command timeout of 1 s"},
        // Refused by the length limit before anything is allocated.
        Case{"GigabyteBlob", "length(randomblob(1000000000)) > 0", "", errnum::kDbOverflow,
             "string or blob too big"},
        // Each value within the length limit (8 MiB of 16), together beyond
        // the heap's bound.
        Case{"ValuesBeyondTheHeap",
             "length(max(randomblob(7000000), randomblob(7000000), randomblob(7000000))) > 0",
             "max_memory_mb = 16\n", errnum::kDbGeneral, "out of memory"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.what); });

}  // namespace
}  // namespace q7::test
