// Receipt states on the ledger's rows: which report lands on which rows, and
// which changes nothing.
#include "receipts/ledger_receipts.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "receipts/ledger_fixture.h"

namespace q7::test {
namespace {

// A fixed time lets the tests compare dReceipt as exact text.
const auto kAt = std::chrono::system_clock::from_time_t(1798167845);  // 2026-12-25T03:04:05Z

class LedgerReceiptsTest : public LedgerFixture {
 protected:
  // The base set-up must run first, since it makes both the table and the connection used here.
  // The rows differ on purpose: C2 by sms was never sent, and the two mail rows share attempt 2,
  // as one mail listing both cards would.
  void SetUp() override {
    LedgerFixture::SetUp();
    AddRow("u1", "sms", "C1", "sent", 1);
    AddRow("u1", "sms", "C2", "not_sent", 1);
    AddRow("u1", "mail", "C1", "sent", 2);
    AddRow("u1", "mail", "C2", "sent", 2);
    receipts_ = std::make_unique<LedgerReceipts>(*cn_);
  }

  RecordOutcome Record(const ReceiptKey& key, ReceiptState state, const std::string& reason = "") {
    return receipts_->Record(key, Receipt{state, reason, kAt});
  }

  // Joins the three receipt columns with bars, so a row no report has touched reads "||".
  std::string ReceiptOf(const std::string& channel, const std::string& card) {
    return SystemText("SELECT cReceipt || '|' || dReceipt || '|' || cReceiptReason FROM FA_NoticeLedger "
                      "WHERE cUser_Id = 'u1' AND cChannel = '" + channel + "' AND sCardNum = '" + card + "'");
  }

  std::unique_ptr<LedgerReceipts> receipts_;
};

const ReceiptKey kSmsC1{"001", 2026, 12, "u1", "sms", "C1", 1};

// The steps share one ledger, so their order matters. The row stands at attempt 1: a report for
// attempt 0 is stale, while one for attempt 2 may still find its row later and is not yet due.
// Buffered can advance to delivered, but a failure after delivered changes nothing. An unknown
// user or period also counts as not yet, because no row matches.
TEST_F(LedgerReceiptsTest, AReportLandsOnItsRowOnceAndOnlyForItsSend) {
  struct Step {
    ReceiptKey key;
    ReceiptState state;
    RecordOutcome expected;
  } steps[] = {
      {kSmsC1, ReceiptState::kBuffered, RecordOutcome::kRecorded},
      {kSmsC1, ReceiptState::kBuffered, RecordOutcome::kStale},  // the same report again
      {{"001", 2026, 12, "u1", "sms", "C1", 0}, ReceiptState::kFailed, RecordOutcome::kStale},  // an older send
      {{"001", 2026, 12, "u1", "sms", "C1", 2}, ReceiptState::kFailed, RecordOutcome::kNotYet},  // not committed yet
      {kSmsC1, ReceiptState::kDelivered, RecordOutcome::kRecorded},
      {kSmsC1, ReceiptState::kDelivered, RecordOutcome::kStale},  // replayed
      {kSmsC1, ReceiptState::kFailed, RecordOutcome::kStale},     // after a final state
      {{"001", 2026, 12, "u1", "sms", "C2", 1}, ReceiptState::kDelivered, RecordOutcome::kStale},  // not sent
      {{"001", 2026, 12, "u9", "sms", "C1", 1}, ReceiptState::kDelivered, RecordOutcome::kNotYet},
      {{"001", 2026, 11, "u1", "sms", "C1", 1}, ReceiptState::kDelivered, RecordOutcome::kNotYet},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(Record(step.key, step.state), step.expected)
        << step.key.card << " " << step.key.attempt << " " << ReceiptStateName(step.state);
  }
  // Still delivered, with an empty reason: the later failure left no trace.
  EXPECT_EQ(ReceiptOf("sms", "C1"), "delivered|2026-12-25T03:04:05Z|");
  EXPECT_EQ(ReceiptOf("sms", "C2"), "||");
  EXPECT_EQ(ReceiptOf("mail", "C1"), "||");
}

TEST_F(LedgerReceiptsTest, ABounceOfAMailLandsOnEveryCardItListed) {
  // The empty card stands for the whole mail, and attempt 2 matches both mail rows.
  const ReceiptKey mail{"001", 2026, 12, "u1", "mail", "", 2};
  EXPECT_EQ(Record(mail, ReceiptState::kBounced, "5.1.1 user unknown"), RecordOutcome::kRecorded);
  EXPECT_EQ(ReceiptOf("mail", "C1"), "bounced|2026-12-25T03:04:05Z|5.1.1 user unknown");
  EXPECT_EQ(ReceiptOf("mail", "C2"), "bounced|2026-12-25T03:04:05Z|5.1.1 user unknown");
  EXPECT_EQ(ReceiptOf("sms", "C1"), "||");
  // A repeat is stale even when its reason differs.
  EXPECT_EQ(Record(mail, ReceiptState::kBounced, "again"), RecordOutcome::kStale);
}

TEST_F(LedgerReceiptsTest, ALedgerWithoutTheColumnsIsAnErrorNamingThem) {
  // The table is swapped through a separate handle after receipts_ was built, so the lack of
  // columns is met only when Record runs.
  SystemSql("DROP TABLE FA_NoticeLedger; CREATE TABLE FA_NoticeLedger (cAcc_Id TEXT, iYear INTEGER, "
            "iPeriod INTEGER, cUser_Id TEXT, cChannel TEXT, sCardNum TEXT, cOutcome TEXT, iAttempts INTEGER)");
  try {
    Record(kSmsC1, ReceiptState::kDelivered);
    // FAIL records the failure and returns; it is not meant to reach the catch below.
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.description().find("cReceipt"), std::string::npos) << e.description();
  }
}

}  // namespace
}  // namespace q7::test
