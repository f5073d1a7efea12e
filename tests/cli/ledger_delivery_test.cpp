// [delivery] once_per_period against real servers: after an SMTP server that
// was down or refused a recipient, and a Kannel gateway that was down, the
// next run delivers exactly what did not arrive, and the one after it
// nothing. The delivery libraries are the real ones.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "fixtures/alert_fixture.h"
#include "harness/kannel_harness.h"
#include "harness/smtp_harness.h"

namespace q7::test {
namespace {

class LedgerDeliveryTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddExpiringAsset(1, "C1", "Desk");
    AddExpiringAsset(2, "C2", "Chair");
    AddOperator("u1", "Lee", "lee@example.org", "13800000001");
    AddOperator("u2", "Wang", "wang@example.cn", "13800000002");
    env_->settings().delivery.once_per_period = true;
    env_->settings().mail.transport = "smtp";
    // Hang guards only: a server here either answers or, stopped, refuses
    // the connection at once, so no delivery waits for a time-out.
    env_->settings().mail.timeout_s = 120;
    env_->settings().sms.timeout_s = 120;
  }

  // Runs the alert; its logs are kept in logs_.
  std::string RunReal(const std::string& notify, const std::string& communication = "") {
    RequestParts parts;
    parts.notify = notify;
    parts.communication = communication;
    auto getDatas = std::make_shared<clsGetDatas>(*env_);
    const std::string result = getDatas->Alert(Request(parts), 0);
    logs_ = getDatas->last_logs();
    return result;
  }

  static std::map<std::string, int> PerRecipient(const std::vector<ReceivedMail>& mails) {
    std::map<std::string, int> count;
    for (const ReceivedMail& mail : mails) {
      for (const std::string& to : mail.recipients) ++count[to];
    }
    return count;
  }

  RunLogs logs_;
};

TEST_F(LedgerDeliveryTest, AfterAnSmtpOutageTheRerunMailsOnlyWhatDidNotGo) {
  SmtpServer smtp;
  ASSERT_TRUE(smtp.Start());
  smtp.Stop();
  env_->settings().mail.url = smtp.Url();
  RunReal("mail=\"checked\"");
  EXPECT_EQ(SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE cOutcome = 'not_sent' AND "
                        "cLastReason = 'connection failed'"),
            4);

  ASSERT_TRUE(smtp.Start());
  EXPECT_EQ(Attribute(RunReal("mail=\"checked\""), "success"), "1");
  EXPECT_EQ(PerRecipient(smtp.Received()),
            (std::map<std::string, int>{{"lee@example.org", 1}, {"wang@example.cn", 1}}));
  RunReal("mail=\"checked\"");
  EXPECT_EQ(smtp.Received().size(), 2u) << "the third run mails nobody";
}

TEST_F(LedgerDeliveryTest, AfterARefusedRecipientTheRerunMailsOnlyThatOne) {
  SmtpServer refusing(SmtpServerOptions{"", "", {"lee@example.org"}, false});
  ASSERT_TRUE(refusing.Start());
  env_->settings().mail.url = refusing.Url();
  RunReal("mail=\"checked\"");
  EXPECT_EQ(PerRecipient(refusing.Received()), (std::map<std::string, int>{{"wang@example.cn", 1}}));
  EXPECT_EQ(SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE cUser_Id = 'u1' AND "
                        "cOutcome = 'not_sent' AND cLastReason = 'refused'"),
            2);

  SmtpServer accepting;
  ASSERT_TRUE(accepting.Start());
  env_->settings().mail.url = accepting.Url();
  RunReal("mail=\"checked\"");
  EXPECT_EQ(PerRecipient(accepting.Received()), (std::map<std::string, int>{{"lee@example.org", 1}}));
}

TEST_F(LedgerDeliveryTest, AfterAGatewayOutageTheRerunSendsOnlyWhatDidNotGo) {
  if (!KannelHarness::IsInstalled()) GTEST_SKIP() << "Kannel is not installed";
  KannelHarness kannel;
  ASSERT_TRUE(kannel.Start());
  env_->settings().sms.username = kannel.username();
  env_->settings().sms.password = kannel.password();
  const auto runTo = [&](const std::string& url) {
    env_->settings().sms.gateways = {url};
    RunReal("sms=\"checked\"", "<Sms server=\"" + url + "\"/>");
  };
  // Nothing listens at the first gateway any more.
  const std::string gone = kannel.SendsmsUrl();
  kannel.Stop();
  runTo(gone);
  EXPECT_EQ(SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE cOutcome = 'not_sent' AND "
                        "cLastReason = 'connection failed'"),
            4);

  ASSERT_TRUE(kannel.Start());
  runTo(kannel.SendsmsUrl());
  ASSERT_EQ(kannel.WaitForReceived(4, std::chrono::seconds(30)).size(), 4u);
  // The outage used no attempt.
  const char* sentAtTheFirstAttempt =
      "SELECT count(*) FROM FA_NoticeLedger WHERE cOutcome = 'sent' AND iAttempts = 1 AND "
      "cLastReason = ''";
  EXPECT_EQ(SystemCount(sentAtTheFirstAttempt), 4);
  // The third run sends nothing: it hands the gateway no SMS (each would be
  // logged, sent or not) and leaves the ledger as it was.
  runTo(kannel.SendsmsUrl());
  EXPECT_EQ(logs_.SmsString, "");
  EXPECT_EQ(SystemCount(sentAtTheFirstAttempt), 4);
}

}  // namespace
}  // namespace q7::test
