// Whole runs with [delivery] once_per_period: each SMS and mail notice once
// per account, year and period, failed ones again up to max_attempts, and
// nothing read or written with the setting off. The delivery libraries are
// the fixture's recording fakes; real servers are in ledger_delivery_test.
#include <gtest/gtest.h>

#include <fstream>

#include "fixtures/alert_fixture.h"
#include "data/run_tally.h"
#include "cli/database_files.h"
#include "notify/notice_plan.h"
#include "platform/database/database_errors.h"

namespace q7::test {
namespace {

// Runs alerts one after another on the same databases and checks that FA_NoticeLedger decides what
// the next run still sends. Each run uses a new component, so what carries over is the ledger, the
// other tables and the fakes' scripted results. Tests change one of these between runs, then
// compare the library calls, the logs, the tally and the ledger rows. With two cards and two
// operators a full run makes 4 SMS calls and 2 mail calls and leaves 8 rows, one per operator,
// channel and card; most expected numbers below derive from that.
constexpr const char* kSmsSent = "Q7.nb.nbalert.clssendmsg.00007";
constexpr const char* kSmsNotSent = "Q7.nb.nbalert.clssendmsg.00008";
constexpr const char* kMailSent = "Q7.nb.nbalert.clssendmsg.00009";
constexpr const char* kMailNotSent = "Q7.nb.nbalert.clssendmsg.00010";
// An answer of the libraries that the ledger notes as not_sent with the reason refused; the answer
// 1 is noted as sent.
constexpr int32_t kRefused = 2;

// What one run did: the libraries' calls during it, its logs and tally.
struct LedgerRun {
  // The answer of Alert. Its success attribute is 1 when something was told, 0 when nothing was,
  // and otherwise the number of the error that ended the run.
  std::string result;
  RunLogs logs;
  RunTally tally;
  // Calls made during this run alone, not the fakes' totals for the test.
  size_t smsCalls = 0, mailCalls = 0;
  std::vector<std::string> mailedTo;
};

class LedgerRunTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddExpiringAsset(1, "C1", "Desk");
    AddExpiringAsset(2, "C2", "Chair");
    AddOperator("u1", "Lee", "lee@example.org", "139001");
    AddOperator("u2", "Kim", "kim@example.org", "139002");
    env_->settings().delivery.once_per_period = true;
  }

  // Turns on the two channels that the ledger covers and leaves infocenter off. The year chooses
  // the account database and is part of the ledger's key.
  static RequestParts SmsAndMail(const std::string& year = "2026") {
    RequestParts parts;
    parts.year = year;
    parts.notify = "mail=\"checked\" sms=\"checked\" infocenter=\"\"";
    parts.communication = "<Sms server=\"gateway\"/>";
    return parts;
  }

  // Runs one alert on a new component and takes logs and tally from it before it goes out of
  // scope.
  LedgerRun Run(const RequestParts& parts = SmsAndMail()) {
    // The fakes are not cleared between runs, so the sizes before the run are kept and subtracted
    // afterwards. With 4 SMS calls before and 5 after, smsCalls is 1.
    const size_t sms = sms_->calls.size(), mail = mail_->calls.size();
    auto getDatas = NewGetDatas();
    LedgerRun run;
    run.result = getDatas->Alert(Request(parts), 0);
    run.logs = getDatas->last_logs();
    run.tally = getDatas->last_tally();
    run.smsCalls = sms_->calls.size() - sms;
    run.mailCalls = mail_->calls.size() - mail;
    for (size_t i = mail; i < mail_->calls.size(); ++i) run.mailedTo.push_back(mail_->calls[i].address);
    return run;
  }

  // The condition is pasted into the SQL as it stands; the default 1 is true for every row and
  // counts the whole table.
  long Rows(const std::string& where = "1") {
    return SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE " + where);
  }

  // Marks the system database read-only in its own header (a write version
  // above 2), as SQLite takes a file it may read but not write.
  void MakeSystemDatabaseReadOnly() {
    // Moves the content of the write-ahead log into the main file first. Otherwise a newer copy of
    // the first page could remain in the log and hide the header byte changed below.
    SystemSql("PRAGMA wal_checkpoint(TRUNCATE)");
    std::fstream file(SystemDatabasePath(dir_), std::ios::in | std::ios::out | std::ios::binary);
    // Byte 18 of an SQLite header is the write version. The read version in byte 19 is left alone,
    // so the file can still be opened and queried.
    file.seekp(18);
    file.put(3);
  }
};

TEST_F(LedgerRunTest, TwoRunsInARowTellEachNoticeOnce) {
  struct Case {
    const char* what;
    bool perOperatorSms;
    size_t smsCalls;
    // Skipped notices are counted as they would have been sent: 4 with one SMS per asset, 2 with
    // one per operator. The log has an item per card in both cases, so smsLog is the same.
    long smsSkipped;
    std::string smsLog;
  } cases[] = {
      {"one SMS per asset", false, 4, 4,
       Item("Lee", kSmsSent) + Item("Lee", kSmsSent) + Item("Kim", kSmsSent) + Item("Kim", kSmsSent)},
      {"one SMS per operator", true, 2, 2,
       Item("Lee", kSmsSent) + Item("Lee", kSmsSent) + Item("Kim", kSmsSent) + Item("Kim", kSmsSent)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second case needs an empty ledger, or the rows of the first would already silence its
    // first run.
    SystemSql("DELETE FROM FA_NoticeLedger");
    env_->settings().sms.per_operator = c.perOperatorSms;
    const LedgerRun first = Run();
    EXPECT_EQ(Attribute(first.result, "success"), "1") << first.result;
    EXPECT_EQ(first.smsCalls, c.smsCalls);
    EXPECT_EQ(first.mailCalls, 2u);
    EXPECT_EQ(first.logs.SmsString, c.smsLog);
    EXPECT_EQ(first.logs.MailString, Item("Lee", kMailSent) + Item("Kim", kMailSent));
    EXPECT_EQ(first.tally.Of("sms").alreadySent + first.tally.Of("mail").alreadySent, 0);
    // Both channels note every card for each operator.
    EXPECT_EQ(Rows("cOutcome = 'sent' AND iAttempts = 1 AND iPeriod = 12 AND iYear = 2026"), 8);

    const LedgerRun second = Run();
    EXPECT_EQ(second.smsCalls + second.mailCalls, 0u);
    // Nothing was told, so the run reports that: no log item, outcome 0.
    EXPECT_EQ(second.logs.SmsString + second.logs.MailString, "");
    EXPECT_EQ(Attribute(second.result, "success"), "0") << second.result;
    // Tells a run that skipped everything because of the ledger from one that keeps no ledger.
    EXPECT_TRUE(second.tally.keepsLedger);
    EXPECT_EQ(second.tally.Of("sms").alreadySent, c.smsSkipped);
    EXPECT_EQ(second.tally.Of("mail").alreadySent, 2);
    EXPECT_EQ(second.tally.Of("sms").done + second.tally.Of("mail").done + second.tally.undelivered, 0);
    EXPECT_EQ(Rows("iAttempts = 1"), 8) << "a skipped notice is no attempt";
  }
}

TEST_F(LedgerRunTest, ARerunSendsOnlyWhatFailedAndTheMailStillListsEveryAsset) {
  // Lee's SMS about C2 and Lee's mail are refused the first time.
  sms_->results = {1, kRefused, 1, 1};
  mail_->results = {kRefused, 1};
  // The answers are used in call order, Lee C1, Lee C2, Kim C1, Kim C2, so the second one falls on
  // Lee's SMS about C2. The mails go to Lee and then to Kim.
  const LedgerRun first = Run();
  EXPECT_EQ(first.logs.SmsString,
            Item("Lee", kSmsSent) + Item("Lee", kSmsNotSent) + Item("Kim", kSmsSent) + Item("Kim", kSmsSent));
  EXPECT_EQ(Rows("cUser_Id = 'u1' AND cChannel = 'sms' AND sCardNum = 'C2' AND "
                 "cOutcome = 'not_sent' AND cLastReason = 'refused'"),
            1);
  // A mail stands for all its cards, so one refused mail leaves two rows, C1 and C2.
  EXPECT_EQ(Rows("cUser_Id = 'u1' AND cChannel = 'mail' AND cOutcome = 'not_sent'"), 2);

  const LedgerRun second = Run();
  // An ASSERT, since calls.back() below is meant to be the call of this run.
  ASSERT_EQ(second.smsCalls, 1u);
  EXPECT_NE(sms_->calls.back().message.find("C2"), std::string::npos) << sms_->calls.back().message;
  EXPECT_EQ(second.mailedTo, std::vector<std::string>{"lee@example.org"});
  const std::string& document = mail_->calls.back().content;
  EXPECT_NE(document.find(">C1<"), std::string::npos);
  EXPECT_NE(document.find(">C2<"), std::string::npos);
  EXPECT_EQ(second.logs.SmsString, Item("Lee", kSmsSent));
  EXPECT_EQ(second.logs.MailString, Item("Lee", kMailSent));
  // SMS are skipped by card, 3 of the 4; mails by operator, so Kim's mail counts as 1 although it
  // covers two cards.
  EXPECT_EQ(second.tally.Of("sms").alreadySent, 3);
  EXPECT_EQ(second.tally.Of("mail").alreadySent, 1);
  EXPECT_EQ(Rows("cOutcome = 'not_sent'"), 0);
  // The two rows are Lee's C2 by SMS and by mail. Success on the second attempt also empties the
  // reason left by the first.
  EXPECT_EQ(Rows("cUser_Id = 'u1' AND sCardNum = 'C2' AND iAttempts = 2 AND cLastReason = ''"), 2);
}

TEST_F(LedgerRunTest, ANewCardOfThePeriodSendsTheMailAgainWithEveryAsset) {
  Run();
  AddExpiringAsset(3, "C3", "Lamp");
  const LedgerRun second = Run();
  EXPECT_EQ(second.smsCalls, 2u) << "one SMS about C3 per operator";
  EXPECT_EQ(second.mailCalls, 2u);
  EXPECT_NE(mail_->calls.back().content.find(">C1<"), std::string::npos);
  // The repeated mail covers C1 again and counts as a second attempt for it, once for each
  // operator.
  EXPECT_EQ(Rows("cChannel = 'mail' AND sCardNum = 'C1' AND iAttempts = 2"), 2);
  // Two operators times two channels, all told of C3 for the first time.
  EXPECT_EQ(Rows("sCardNum = 'C3' AND iAttempts = 1"), 4);
}

TEST_F(LedgerRunTest, MaxAttemptsStopsRetries) {
  env_->settings().delivery.max_attempts = 2;
  // More answers than the two sending runs use, 4 + 4, so that no call falls back to the fake's
  // default answer.
  sms_->results.assign(100, kRefused);
  RequestParts smsOnly = SmsAndMail();
  smsOnly.notify = "sms=\"checked\"";
  // Attempts go from 0 to 1 here and from 1 to 2 in the next run; at 2, the maximum, the third run
  // makes no call.
  EXPECT_EQ(Run(smsOnly).smsCalls, 4u);
  EXPECT_EQ(Run(smsOnly).smsCalls, 4u);
  const LedgerRun third = Run(smsOnly);
  EXPECT_EQ(third.smsCalls, 0u);
  EXPECT_EQ(third.logs.SmsString, "");
  EXPECT_EQ(third.tally.Of("sms").alreadySent, 0) << "given up is not already sent";
  EXPECT_EQ(third.tally.Of("sms").givenUp, 4) << "each card, given up, is counted as such";
  EXPECT_EQ(Rows("cOutcome = 'not_sent' AND iAttempts = 2 AND cLastReason = 'refused'"), 4);
}

TEST_F(LedgerRunTest, AChangedPeriodOrAnotherYearTellsAgainOnlyThere) {
  Run();
  // The module moves on to period 11's neighbour: the same cards expire in
  // period 11 as well (months at the end of period 10 are the life - 1).
  AccountSql("UPDATE fa_Cards SET lDeprMonths10 = 35, dblDeprT11 = '1.00';"
             "UPDATE accinformation SET cValue = '11' WHERE cName = 'iLastPeriod'");
  // The ledger has no row for period 11 yet, so all 4 SMS are due again, while the rows of period
  // 12 keep their single attempt.
  EXPECT_EQ(Run().smsCalls, 4u);
  EXPECT_EQ(Rows("iPeriod = 11"), 8);
  EXPECT_EQ(Rows("iPeriod = 12 AND iAttempts = 1"), 8);

  // Period 11 of the next year's database.
  CreateAccountDatabase(dir_, "001", "2027");
  // The 2027 database gets one card that expires in period 11: its life is 36 months, with 35
  // depreciated at the end of period 10 and 36 at the end of period 11.
  RunSqlOnFile(AccountDatabasePath(dir_, "001", "2027"),
               "INSERT INTO accinformation VALUES ('fa','iLastPeriod','11'), "
               "('fa','dWritableDate','2027-11-01');"
               "INSERT INTO fa_AssetTypes VALUES ('01','Computers');"
               "INSERT INTO fa_Cards (sCardID, sCardNum, sAssetNum, sAssetName, sTypeNum, "
               "sDeptNames, lLife, dblValue, dblBV, dInputdate, dblDeprT11, lDeprMonths10, "
               "lDeprMonths11) VALUES (1,'C1','A-C1','Desk','01','Finance',36,'1','1',"
               "'2024-01-15','1',35,36)");
  // Authorizations are per year. Only Lee gets one for 2027, which is why that run sends one SMS
  // and one mail, and nothing to Kim.
  SystemSql("INSERT INTO ua_holdauth VALUES ('001',2027,'u1',1,'FA18082')");
  const LedgerRun nextYear = Run(SmsAndMail("2027"));
  EXPECT_EQ(nextYear.smsCalls, 1u);
  EXPECT_EQ(nextYear.mailedTo, std::vector<std::string>{"lee@example.org"});
  EXPECT_EQ(Rows("iYear = 2027 AND iPeriod = 11"), 2);
  // Going back and forth between the years sends nothing, since each year finds its own rows.
  EXPECT_EQ(Run(SmsAndMail("2027")).smsCalls + Run().smsCalls, 0u);
}

TEST_F(LedgerRunTest, AnErrorAfterSomeSendsKeepsWhatWasSent) {
  // The second message's result does not fit 16 bits: the run ends with
  // error 6 after the first went out.
  sms_->results = {1, 70000};
  RequestParts smsOnly = SmsAndMail();
  smsOnly.notify = "sms=\"checked\"";
  EXPECT_EQ(Attribute(Run(smsOnly).result, "success"), "6");
  EXPECT_EQ(Rows("cUser_Id = 'u1' AND sCardNum = 'C1' AND cOutcome = 'sent'"), 1);
  EXPECT_EQ(Rows(), 1) << "the message whose result was lost is not noted";
  // Removes the scripted answers, so that the rerun's messages go out.
  sms_->results.clear();
  // Of the 4 notices one is noted as sent. The message whose result was lost is among the 3 sent
  // now, so it may reach Lee twice.
  EXPECT_EQ(Run(smsOnly).smsCalls, 3u);
}

TEST_F(LedgerRunTest, ADryRunShowsWhatTheLedgerLeavesToTell) {
  sms_->results = {1, kRefused, 1, 1};
  // With a maximum of 2, Lee's refused SMS about C2 has one attempt left and stays due.
  env_->settings().delivery.max_attempts = 2;
  Run();
  // Kim's mail was tried max_attempts times without going out.
  SystemSql("UPDATE FA_NoticeLedger SET cOutcome = 'not_sent', iAttempts = 2 "
            "WHERE cUser_Id = 'u2' AND cChannel = 'mail'");
  auto getDatas = NewGetDatas();
  getDatas->Preview(Request(SmsAndMail()));
  std::vector<std::string> plan;
  for (const PlannedNotice& notice : getDatas->last_plan()) {
    std::string cards;
    for (const std::string& card : notice.cards) cards += card + " ";
    plan.push_back(notice.operatorId + " " + notice.channel + " " + cards + notice.action);
  }
  // A line marked send names just the cards still due: Lee's SMS about C1 went out and is not
  // listed beside C2.
  EXPECT_EQ(plan, (std::vector<std::string>{"u1 sms C2 send", "u1 mail C1 C2 already sent",
                                            "u2 sms C1 C2 already sent", "u2 mail C1 C2 given up"}));
  // Still the 4 calls of the real run: the preview called no library.
  EXPECT_EQ(sms_->calls.size(), 4u);
}

TEST_F(LedgerRunTest, WithoutItsTableTheRunStopsBeforeAnySideEffect) {
  SystemSql("DROP TABLE FA_NoticeLedger;"
            "INSERT INTO UA_Message (nMsgType, cParam) VALUES (312058, 'T' || char(9) || 'C9' || "
            "char(9) || 'FA18082' || char(9) || char(9) || 'a:001' || char(9) || 'y:2026')");
  // The infocenter switch is on so that a purge or a new message would change the count of the one
  // seeded above.
  RequestParts all = SmsAndMail();
  all.notify = "mail=\"checked\" sms=\"checked\" infocenter=\"checked\"";
  const LedgerRun run = Run(all);
  EXPECT_EQ(Attribute(run.result, "success"), std::to_string(errnum::kDbCommandText));
  EXPECT_NE(Attribute(run.result, "description").find("FA_NoticeLedger"), std::string::npos);
  EXPECT_EQ(run.smsCalls + run.mailCalls, 0u);
  EXPECT_EQ(mail_->iniSends, 0);
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 1) << "nothing purged or posted";
}

TEST_F(LedgerRunTest, ALedgerThatCannotBeWrittenStopsTheRunBeforeAnythingIsSent) {
  MakeSystemDatabaseReadOnly();
  // The second round shows that a stopped run leaves nothing behind that would let the next one
  // send.
  for (int run = 0; run < 2; ++run) {
    const LedgerRun stopped = Run();
    EXPECT_EQ(Attribute(stopped.result, "success"), std::to_string(errnum::kDbGeneral)) << stopped.result;
    const std::string description = Attribute(stopped.result, "description");
    EXPECT_NE(description.find("FA_NoticeLedger"), std::string::npos) << description;
    EXPECT_NE(description.find("readonly"), std::string::npos) << description;
    EXPECT_EQ(stopped.smsCalls + stopped.mailCalls, 0u);
    EXPECT_EQ(mail_->iniSends, 0);
  }
  // A dry run writes nothing, so it still shows what a run would send.
  auto getDatas = NewGetDatas();
  getDatas->Preview(Request(SmsAndMail()));
  // One entry per operator and channel, 2 times 2; the cards are grouped within an entry.
  EXPECT_EQ(getDatas->last_plan().size(), 4u);
}

TEST_F(LedgerRunTest, AnUnreadableRowIsGivenUpAndNamedAndTheRunGoesOn) {
  Run();
  // 2147483648 is one more than a signed 32-bit integer holds, and abc is no number at all; SQLite
  // stores both, so a reader of the row has to cope with them.
  SystemSql("UPDATE FA_NoticeLedger SET cOutcome = 'not_sent', iAttempts = 2147483648 "
            "WHERE cUser_Id = 'u1' AND cChannel = 'sms' AND sCardNum = 'C1';"
            "UPDATE FA_NoticeLedger SET cOutcome = 'not_sent', iAttempts = 'abc' "
            "WHERE cUser_Id = 'u2' AND cChannel = 'mail' AND sCardNum = 'C2'");
  testing::internal::CaptureStderr();
  const LedgerRun next = Run();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Attribute(next.result, "success"), "0") << next.result;
  // The bad count must not be taken for 0 attempts, which would send the notice again. Kim's mail
  // is held back as a whole although its row for C1 is intact.
  EXPECT_EQ(next.smsCalls + next.mailCalls, 0u);
  EXPECT_EQ(next.tally.Of("sms").givenUp, 1);
  EXPECT_EQ(next.tally.Of("mail").givenUp, 1);
  // The warning gives the row's key in the order account, year, period, operator, channel, card,
  // and then the column that could not be read.
  EXPECT_NE(err.find("notice ledger row 001 2026 12 u1 sms C1: iAttempts"), std::string::npos) << err;
  EXPECT_NE(err.find("notice ledger row 001 2026 12 u2 mail C2: iAttempts"), std::string::npos) << err;
}

// A Null in a column is an error once a message needs that column. A notice already told must be
// skipped before its asset or locale is read, or a Null there would stop the messages still due.
TEST_F(LedgerRunTest, AfterTheNoticesWentTheRowIsReadNoFurtherThanTheLedgersKey) {
  // Everybody was told everything but Lee (u1) the SMS about C2; then a
  // column is set Null.
  struct Case {
    const char* what;
    const char* notify;
    const char* change;
    bool onAccount;  // the change is to the account database, else the system's
    std::string success;
    size_t smsCalls, mailCalls;
  } cases[] = {
      {"mail only, a told operator's locale", "mail=\"checked\"",
       "UPDATE Ua_User SET localeid = NULL WHERE cUser_Id = 'u2'", false, "0", 0, 0},
      {"SMS only, a told operator's locale", "sms=\"checked\"",
       "UPDATE Ua_User SET localeid = NULL WHERE cUser_Id = 'u2'", false, "1", 1, 0},
      {"the number of an asset told to all", "sms=\"checked\" mail=\"checked\"",
       "UPDATE fa_Cards SET sAssetNum = NULL WHERE sCardNum = 'C1'", true, "1", 1, 0},
      // Lee's SMS about C2 still reads the asset and Lee's locale.
      {"the name of an asset still due", "sms=\"checked\"",
       "UPDATE fa_Cards SET sAssetName = NULL WHERE sCardNum = 'C2'", true, "94", 0, 0},
      {"the locale of an operator still due", "sms=\"checked\"",
       "UPDATE Ua_User SET localeid = NULL WHERE cUser_Id = 'u1'", false, "94", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemSql("DELETE FROM FA_NoticeLedger");
    Run();
    // Makes exactly one notice due again, so a run with SMS on has one call to make and a run with
    // mail alone has none.
    SystemSql("DELETE FROM FA_NoticeLedger WHERE cUser_Id = 'u1' AND cChannel = 'sms' AND sCardNum = 'C2'");
    if (c.onAccount) {
      AccountSql(c.change);
    } else {
      SystemSql(c.change);
    }
    RequestParts parts = SmsAndMail();
    parts.notify = c.notify;
    const LedgerRun next = Run(parts);
    // Error 94 is the invalid use of Null. It comes while the message is being built, so those
    // cases expect no library call either.
    EXPECT_EQ(Attribute(next.result, "success"), c.success) << next.result;
    EXPECT_EQ(next.smsCalls, c.smsCalls);
    EXPECT_EQ(next.mailCalls, c.mailCalls);
    // Puts back the values that a case may have set to Null, for both cards and all operators,
    // because the next case starts with a full run that reads them.
    SystemSql("UPDATE Ua_User SET localeid = 'en-US'");
    AccountSql("UPDATE fa_Cards SET sAssetNum = 'A-' || sCardNum, "
               "sAssetName = CASE sCardNum WHEN 'C1' THEN 'Desk' ELSE 'Chair' END");
  }
}

TEST_F(LedgerRunTest, WithTheSettingOffNothingIsReadOrWrittenAndEveryRunTellsAgain) {
  env_->settings().delivery.once_per_period = false;
  EXPECT_EQ(Run().smsCalls, 4u);
  // Without the ledger the second run repeats the first in full, and the tally says that none is
  // kept.
  const LedgerRun second = Run();
  EXPECT_EQ(second.smsCalls, 4u);
  EXPECT_EQ(second.mailCalls, 2u);
  EXPECT_FALSE(second.tally.keepsLedger);
  EXPECT_EQ(Rows(), 0);
  // Without the table too: the setting off never reads it.
  SystemSql("DROP TABLE FA_NoticeLedger");
  EXPECT_EQ(Attribute(Run().result, "success"), "1");
}

}  // namespace
}  // namespace q7::test
