// Every statement bounded, through the real program: a statement that runs
// past [database] command_timeout_s ends with the timeout error, one that
// would take more memory than [database] max_memory_mb ends with an error and
// not the process; the next run on the same databases works.
#include <gtest/gtest.h>

#include <fstream>

#include "alert_fixture.h"
#include "data/operators.h"
#include "host_run.h"
#include "platform/database/database_errors.h"

namespace q7::test {
namespace {

struct Case {
  const char* what;
  const char* filter;
  const char* settings;  // the [database] keys of the run
  int32_t number;
  const char* named;  // on stderr: the result of a filter's statement carries a fixed text
};

// Sums of maxima of 8,000 texts of 200 KB, each made anew for the row `a`:
// many short steps, as SQLite checks the clock every few thousand of them.
const std::string& LongWorkPerRow() {
  static const std::string filter = [] {
    std::string text;
    for (int group = 0; group < 80; ++group) {
      text += group == 0 ? "max(" : " + max(";
      for (int i = 0; i < 100; ++i) {
        if (i > 0) text += ", ";
        text += "length(hex(zeroblob(100000 + length(a.cUser_Id) + " +
                std::to_string(group * 100 + i) + ")))";
      }
      text += ")";
    }
    return text + " &gt; 0";
  }();
  return filter;
}

// Holders of the alert authority besides u1. The filter works on each of
// them in turn, so a statement whose bound does not fire runs on for a
// thousand times a row's work: past the run's own bound on this machine, and
// past the command timeout on one a thousand times as fast.
constexpr int kMoreHolders = 1000;

class StatementBoundsTest : public AlertFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddOperator("u1", "Lee", nullptr, nullptr);
    SystemSql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
              std::to_string(kMoreHolders) +
              ") INSERT INTO Ua_User SELECT 'h' || i, 'Holder ' || i, NULL, NULL, 'en-US' FROM n;"
              "INSERT INTO ua_holdauth SELECT '001', 2026, cUser_Id, 1, 'FA18082' FROM Ua_User "
              "WHERE cUser_Id LIKE 'h%';");
    AddExpiringAsset(1, "C1", "Desk");
  }
  HostOutcome RunWith(const std::string& filter, const std::string& databaseKeys) {
    std::ofstream(dir_ + "/settings.toml") << "[resources]\ndir = \"" << Q7_SOURCE_DIR
                                           << "/resources\"\n[database]\n" << databaseKeys;
    RequestParts requestParts;
    requestParts.object = "all=\"checked\" filter=\"" + filter + "\"";
    std::ofstream(dir_ + "/request.xml") << Request(requestParts);
    // A run of its own bound: a statement bound that never fires ends the
    // test in 60 s (exit 124), not at ctest's TIMEOUT.
    return RunHost(dir_, "alert request.xml --config settings.toml", "", "timeout -k 5 60 ");
  }
};

TEST_P(StatementBoundsTest, EndsWithItsErrorAndTheNextRunWorks) {
  const Case& c = GetParam();
  const HostOutcome bounded = RunWith(c.filter, c.settings);
  EXPECT_EQ(bounded.exitCode, 0) << bounded.err;
  EXPECT_EQ(Attribute(bounded.out, "success"), std::to_string(c.number)) << bounded.out;
  EXPECT_EQ(Attribute(bounded.out, "description"), kRecipientFilterFailed) << bounded.out;
  EXPECT_NE(bounded.err.find(c.named), std::string::npos) << bounded.err;
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 0);

  const HostOutcome next = RunWith("a.cUser_Id = 'u1'", c.settings);
  EXPECT_EQ(Attribute(next.out, "success"), "1") << next.out << next.err;
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, StatementBoundsTest,
    ::testing::Values(
        // Seconds of work on each user row (a filter reads no table, so it
        // cannot recurse).
        Case{"LongWorkPerRow", LongWorkPerRow().c_str(), "command_timeout_s = 1\n", errnum::kDbBusy,
             "command timeout of 1 s"},
        // Refused by the length limit before anything is allocated.
        Case{"GigabyteBlob", "length(randomblob(1000000000)) &gt; 0", "", errnum::kDbOverflow,
             "string or blob too big"},
        // Each value within the length limit (8 MiB of 16), together beyond
        // the heap's bound.
        Case{"ValuesBeyondTheHeap",
             "length(max(randomblob(7000000), randomblob(7000000), randomblob(7000000))) &gt; 0",
             "max_memory_mb = 16\n", errnum::kDbGeneral, "out of memory"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.what); });

}  // namespace
}  // namespace q7::test
