// With [delivery] once_per_period, an operator's SMS are made durable before
// the ledger rows that call them sent are committed: a power loss between the
// two must not leave a "sent" row for a message that is gone.
#include <gtest/gtest.h>

#include "fixtures/alert_fixture.h"

namespace q7::test {
namespace {

class SmsDurabilityTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddExpiringAsset(1, "C1", "Desk");
    AddExpiringAsset(2, "C2", "Chair");
    AddOperator("u1", "Lee", "lee@example.org", "139001");
    AddOperator("u2", "Kim", "kim@example.org", "139002");
    // What the ledger held, and how many messages had gone, at each sync.
    sms_->onMakeDurable = [this] {
      synced.push_back({sms_->calls.size(), ledgerRows()});
    };
  }

  long ledgerRows() { return SystemCount("SELECT count(*) FROM FA_NoticeLedger"); }

  void RunSms() {
    RequestParts parts;
    parts.notify = "mail=\"\" sms=\"checked\" infocenter=\"\"";
    parts.communication = "<Sms server=\"gateway\"/>";
    NewGetDatas()->Alert(Request(parts), 0);
  }

  struct Sync {
    size_t messagesSent;
    long ledgerRows;
  };
  std::vector<Sync> synced;
};

TEST_F(SmsDurabilityTest, WithTheLedgerEachOperatorsMessagesAreSyncedBeforeItsRowsCommit) {
  env_->settings().delivery.once_per_period = true;
  RunSms();
  // The rows' layout is the ledger's: only their count's growth matters here.
  ASSERT_EQ(synced.size(), 2u) << "one sync per operator";
  EXPECT_EQ(synced[0].messagesSent, 2u);
  EXPECT_EQ(synced[0].ledgerRows, 0) << "the first operator's rows wait for its sync";
  EXPECT_EQ(synced[1].messagesSent, 4u);
  EXPECT_GT(synced[1].ledgerRows, 0) << "the first operator's rows follow its sync";
  EXPECT_LT(synced[1].ledgerRows, ledgerRows()) << "the second operator's rows wait for its sync";
}

TEST_F(SmsDurabilityTest, WithoutTheLedgerTheRunLeavesTheSyncToTheLibrarysEnd) {
  RunSms();
  EXPECT_TRUE(synced.empty());
  EXPECT_EQ(sms_->endOfRuns, 1);
}

}  // namespace
}  // namespace q7::test
