// Whole runs with [delivery] receipts: each message carries its token, what
// the reports and bounces say decides what the next run sends again, and a
// real Kannel's delivery reports reach the receiver and the ledger.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "fixtures/alert_fixture.h"
#include "harness/kannel_harness.h"
#include "notify/ledger_history.h"
#include "notify/receipt_token.h"
#include "receipts/ledger_receipts.h"
#include "receipts/report_receiver.h"

namespace q7::test {
namespace {

// Drives whole alerts through the fixture's recording SMS and mail fakes, and in the last test
// through the real libraries against a local Kannel. SetUp gives the runs this secret as their
// receipt key, and Report reads tokens back with the same one, so a token taken from a recorded
// message leads to its ledger entry. A test sends first, then reports, then runs again, because a
// token exists only once a message has gone out.
const std::string kSecret = "0123456789abcdef0123456789abcdef-receipts";

// The test thread raises the flag while the serving thread reads it, hence the atomic.
class Flag : public StopRequest {
 public:
  bool Requested() const override { return raised.load(); }
  std::atomic<bool> raised{false};
};

class ReceiptsRunTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddExpiringAsset(1, "C1", "Desk");
    AddExpiringAsset(2, "C2", "Chair");
    AddOperator("u1", "Lee", "lee@example.org", "139001");
    AddOperator("u2", "Kim", "kim@example.org", "139002");
    env_->settings().delivery.once_per_period = true;
    env_->settings().delivery.receipts = true;
    env_->settings().delivery.receipt_key = kSecret;
    // The test's own connection to ZKSystem, on which Report records receipts and the history is
    // read back between runs.
    ledger_ = std::make_unique<Connection>(settings_);
    ledger_->SetConnectionString(ConnString() + "Initial Catalog=ZKSystem");
    ledger_->Open();
  }

  static RequestParts SmsAndMail() {
    RequestParts parts;
    parts.notify = "mail=\"checked\" sms=\"checked\" infocenter=\"\"";
    parts.communication = "<Sms server=\"gateway\"/>";
    return parts;
  }

  // Stands in for an arriving delivery report: the token gives the ledger key, attempt number
  // included, and the outcome tells a recorded report from a stale one.
  RecordOutcome Report(const std::string& token, ReceiptState state, const std::string& reason = "") {
    const std::optional<ReceiptKey> key = ReadReceiptToken(token, kSecret);
    EXPECT_TRUE(key) << token;
    return LedgerReceipts(*ledger_).Record(*key, Receipt{state, reason, std::chrono::system_clock::now()});
  }

  // The token the fake library was given for the SMS whose text names `card`.
  std::string SmsToken(const std::string& number, const std::string& card) {
    // Calls and tokens are parallel lists, so a message's index finds its token. The comma after
    // the number stops 139001 from matching a longer number, and the first match wins, so a card
    // sent twice yields the token of its first send.
    for (size_t i = 0; i < sms_->calls.size(); ++i) {
      const std::string& message = sms_->calls[i].message;
      if (message.rfind(number + ",", 0) == 0 && message.find("[" + card + "]") != std::string::npos) {
        return sms_->tokens.at(i);
      }
    }
    return "";
  }

  std::unique_ptr<Connection> ledger_;
};

TEST_F(ReceiptsRunTest, AFailedSmsAndABouncedMailAreSentAgainByTheNextRunAndOnlyThey) {
  ASSERT_EQ(Attribute(RunAlert(Request(SmsAndMail())), "success"), "1");
  // Two operators times two assets make four SMS, each with a token, while a mail covers all of an
  // operator's assets, so there are only two mail tokens.
  ASSERT_EQ(sms_->calls.size(), 4u);
  ASSERT_EQ(sms_->tokens.size(), 4u);
  ASSERT_EQ(mail_->tokens.size(), 2u);
  const std::optional<ReceiptKey> mailKey = ReadReceiptToken(mail_->tokens[1], kSecret);
  ASSERT_TRUE(mailKey);
  // The card is empty because one mail stands for all the cards in it; the final 1 is the attempt.
  EXPECT_EQ(*mailKey, (ReceiptKey{"001", 2026, 12, "u2", "mail", "", 1}));

  // The reports leave four different SMS states: delivered, failed, buffered, and none at all for
  // u2's C2. Only the failed SMS and the bounced mail may go out again.
  EXPECT_EQ(Report(SmsToken("139001", "C1"), ReceiptState::kDelivered), RecordOutcome::kRecorded);
  EXPECT_EQ(Report(SmsToken("139001", "C2"), ReceiptState::kFailed, "stat:UNDELIV err:001"),
            RecordOutcome::kRecorded);
  EXPECT_EQ(Report(SmsToken("139002", "C1"), ReceiptState::kBuffered), RecordOutcome::kRecorded);
  EXPECT_EQ(Report(mail_->tokens[1], ReceiptState::kBounced, "5.1.1 unknown user"), RecordOutcome::kRecorded);

  const size_t smsBefore = sms_->calls.size(), mailBefore = mail_->calls.size();
  auto second = NewGetDatas();
  ASSERT_EQ(Attribute(second->Alert(Request(SmsAndMail()), 0), "success"), "1");
  // At its end: u1's C1 delivered, the two sent again and u2's C1 buffered pending.
  using Counts = std::map<std::string, long>;
  // The third pending SMS is u2's C2, which got no report. Mail counts four although only two
  // mails went out at first, since the tally has an entry per operator and card: 2 x 2.
  EXPECT_EQ(second->last_tally().receipts.at("sms"), (Counts{{"delivered", 1}, {"pending", 3}}));
  EXPECT_EQ(second->last_tally().receipts.at("mail"), (Counts{{"pending", 4}}));
  ASSERT_EQ(sms_->calls.size(), smsBefore + 1);
  EXPECT_NE(sms_->calls.back().message.find("[C2]"), std::string::npos) << sms_->calls.back().message;
  EXPECT_EQ(sms_->calls.back().message.rfind("139001,", 0), 0u);
  ASSERT_EQ(mail_->calls.size(), mailBefore + 1);
  EXPECT_EQ(mail_->calls.back().address, "kim@example.org");
  // The second sends are attempt 2, and a report about the first is stale now.
  EXPECT_EQ(ReadReceiptToken(sms_->tokens.back(), kSecret)->attempt, 2);
  // SmsToken still finds the first message for C2, so this token says attempt 1 while the ledger
  // is already at 2; a late failure must not undo the newer send.
  EXPECT_EQ(Report(SmsToken("139001", "C2"), ReceiptState::kFailed), RecordOutcome::kStale);

  // Keyed by channel and card, so the order of the records does not matter. A "?" would mark a
  // record with no receipt value, as distinct from the empty text of a send not yet reported on,
  // which leaves the trailing space in "sent 2 ".
  HistoryQuery query{"001", 2026, 12, "u1", true};
  std::ostringstream warnings;
  std::map<std::string, std::string> states;
  for (const NoticeRecord& r : ReadNoticeHistory(*ledger_, query, warnings)) {
    states[r.channel + " " + r.card] = r.outcome + " " + std::to_string(r.attempts) + " " + r.receipt.value_or("?");
  }
  EXPECT_EQ(states["sms C1"], "sent 1 delivered");
  EXPECT_EQ(states["sms C2"], "sent 2 ");  // sent again: no report of the new send yet
  EXPECT_EQ(states["mail C1"], "sent 1 ");
}

TEST_F(ReceiptsRunTest, WithReceiptsOffNoMessageCarriesAToken) {
  // Overrides SetUp for this test alone; the same four SMS must still go out, just without tokens.
  env_->settings().delivery.receipts = false;
  ASSERT_EQ(Attribute(RunAlert(Request(SmsAndMail())), "success"), "1");
  EXPECT_EQ(sms_->calls.size(), 4u);
  EXPECT_TRUE(sms_->tokens.empty());
  EXPECT_TRUE(mail_->tokens.empty());
}

TEST_F(ReceiptsRunTest, KannelsDeliveryReportsReachTheReceiverAndTheLedger) {
  if (!KannelHarness::IsInstalled()) GTEST_SKIP() << "Kannel is not installed";
  KannelHarness kannel;
  ASSERT_TRUE(kannel.Start());
  std::ostringstream log;
  LedgerReceipts recorder(*ledger_);
  ReportHandler handler(recorder, kSecret, Clock::System(), log);
  ReportReceiver receiver(handler);
  // Port 0 lets the system pick a free port, so the receiver's address is known only after Listen,
  // and the receipt URL below has to be built after it.
  receiver.Listen(ParseListenAddress("127.0.0.1:0"));
  Flag stop;
  // Serves on a second thread while this one sends and waits. The lambda holds references to the
  // receiver and the flag, so both must outlive the thread.
  std::thread serving([&] { receiver.Serve(stop); });
  Settings& settings = env_->settings();
  settings.sms.username = kannel.username();
  settings.sms.password = kannel.password();
  settings.sms.gateways = {kannel.SendsmsUrl()};
  settings.sms.receipt_url = "http://" + receiver.Address() + "/sms";
  RequestParts parts;
  parts.notify = "sms=\"checked\"";
  parts.communication = "<Sms server=\"" + kannel.SendsmsUrl() + "\"/>";
  // The real libraries, as a site's run loads them.
  auto getDatas = std::make_shared<clsGetDatas>(*env_);
  EXPECT_EQ(Attribute(getDatas->Alert(Request(parts), 0), "success"), "1");
  ASSERT_EQ(kannel.WaitForReceived(4, std::chrono::seconds(30)).size(), 4u);
  // Kannel's fake SMS centre reports each message delivered; a hang guard
  // only bounds the wait for them.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Messages arriving at the centre and reports arriving in the ledger are separate events, so the
  // ledger is polled every 100 ms. When the 30 seconds run out the loop just ends, and the
  // expectation below fails with the receiver's log.
  while (SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE cReceipt = 'delivered'") < 4 &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Raised before the join, which otherwise would wait on a thread nobody has asked to stop. After
  // the join nothing else writes the log or the counts, so they can be read without a race.
  stop.raised = true;
  serving.join();
  EXPECT_EQ(SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE cChannel = 'sms' AND cReceipt = 'delivered' "
                        "AND dReceipt <> ''"),
            4)
      << log.str();
  EXPECT_EQ(handler.counts().refused, 0u);
}

}  // namespace
}  // namespace q7::test
