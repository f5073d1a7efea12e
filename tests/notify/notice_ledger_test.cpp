// The notice ledger on a real system database: which notices are due, what a
// commit writes, and that a commit is all or nothing.
#include "notify/notice_ledger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <vector>

#include "fixtures/alert_fixture.h"
#include "notify/contact_digest.h"
#include "notify/ledger_table.h"
#include "platform/database/database_errors.h"
#include "platform/error.h"

// The columns of a row the tests write; the receipt columns keep their defaults.
#define LEDGER_COLUMNS "(cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, sCardNum, cOutcome, iAttempts, dFirstAttempt, dLastAttempt, cLastReason)"

namespace q7::test {
namespace {

// 2026-12-25 03:04:05 UTC.
class LedgerClock : public Clock {
 public:
  std::chrono::system_clock::time_point Now() const override {
    return std::chrono::system_clock::from_time_t(1798167845);
  }
};

constexpr const char* kNow = "2026-12-25T03:04:05Z";
constexpr int kMaxAttempts = 3;

class NoticeLedgerTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    cn_ = std::make_unique<Connection>(settings_);
    cn_->SetConnectionString(ConnString() + "Initial Catalog=ZKDATA_001_2026");
    cn_->Open();
  }

  NoticeLedger Ledger(int16_t period = 12) {
    return NoticeLedger(*cn_, clock_, LedgerPeriod{"001", 2026, period}, kMaxAttempts,
                        {"sms", "mail"});
  }

  void AddRow(const std::string& account, int year, int period, const std::string& user,
              const std::string& channel, const std::string& card, const std::string& outcome,
              int attempts) {
    SystemSql("INSERT INTO FA_NoticeLedger " LEDGER_COLUMNS " VALUES ('" + account + "'," + std::to_string(year) +
              "," + std::to_string(period) + ",'" + user + "','" + channel + "','" + card + "','" +
              outcome + "'," + std::to_string(attempts) +
              ",'2026-12-01T07:00:00Z','2026-12-02T07:00:00Z','refused')");
  }

  long Rows(const std::string& where) {
    return SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE " + where);
  }

  LedgerClock clock_;
  std::unique_ptr<Connection> cn_;
};

TEST_F(NoticeLedgerTest, DueWhenNeverSentAndTriedFewerThanMaxAttemptsInThisPeriod) {
  AddRow("001", 2026, 12, "u1", "sms", "C-sent", "sent", 1);
  AddRow("001", 2026, 12, "u1", "sms", "C-failed-once", "not_sent", 1);
  AddRow("001", 2026, 12, "u1", "sms", "C-failed-max", "not_sent", kMaxAttempts);
  AddRow("001", 2026, 11, "u1", "sms", "C-other-period", "sent", 1);
  AddRow("001", 2025, 12, "u1", "sms", "C-other-year", "sent", 1);
  AddRow("010", 2026, 12, "u1", "sms", "C-other-account", "sent", 1);
  AddRow("001", 2026, 12, "u2", "sms", "C-other-operator", "sent", 1);
  AddRow("001", 2026, 12, "u1", "mail", "C-other-channel", "sent", 1);
  NoticeLedger ledger = Ledger();
  ledger.Load();
  struct Case {
    const char* card;
    bool due;
  } cases[] = {
      {"C-never", true},        {"C-sent", false},        {"C-failed-once", true},
      {"C-failed-max", false},  {"C-other-period", true}, {"C-other-year", true},
      {"C-other-account", true}, {"C-other-operator", true}, {"C-other-channel", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ledger.IsDue("sms", "u1", c.card), c.due) << c.card;
  }
  EXPECT_FALSE(ledger.IsDue("mail", "u1", "C-other-channel"));
  EXPECT_FALSE(ledger.IsDue("sms", "u2", "C-other-operator"));
  // Operator and card are kept apart, not run together.
  EXPECT_TRUE(ledger.IsDue("sms", "u", "1C-sent"));
}

TEST_F(NoticeLedgerTest, AMessageAboutSeveralCardsIsAlreadySentOnlyWhenEveryCardWas) {
  AddRow("001", 2026, 12, "u1", "mail", "C-given-up", "not_sent", kMaxAttempts);
  AddRow("001", 2026, 12, "u1", "mail", "C-sent", "sent", 1);
  AddRow("001", 2026, 12, "u1", "mail", "C-sent-too", "sent", 1);
  AddRow("001", 2026, 12, "u1", "mail", "C-due", "not_sent", 1);
  NoticeLedger ledger = Ledger();
  ledger.Load();
  struct Case {
    std::vector<std::string> cards;
    NoticeState state;
  } cases[] = {
      {{"C-given-up", "C-sent"}, NoticeState::kGivenUp},
      {{"C-sent", "C-given-up"}, NoticeState::kGivenUp},
      {{"C-sent", "C-sent-too"}, NoticeState::kAlreadySent},
      {{"C-given-up", "C-due", "C-sent"}, NoticeState::kDue},
      {{"C-sent", "C-never-tried"}, NoticeState::kDue},
      {{}, NoticeState::kDue},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ledger.StateOf("mail", "u1", c.cards), c.state)
        << testing::PrintToString(c.cards);
  }
}

TEST_F(NoticeLedgerTest, ARowWhoseAttemptsAreNoNumberIsGivenUpAndNamed) {
  SystemSql("INSERT INTO FA_NoticeLedger " LEDGER_COLUMNS " VALUES "
            "('001',2026,12,'u1','sms','C-big','sent',2147483648,'','',''),"
            "('001',2026,12,'u1','sms','C' || char(27) || '[2J','not_sent','abc','','','')");
  AddRow("001", 2026, 12, "u1", "sms", "C-fine", "not_sent", 1);
  NoticeLedger ledger = Ledger();
  std::ostringstream warnings;
  ledger.Load(warnings);
  const std::string escaped = "C\x1b[2J";
  for (const std::string& card : {std::string("C-big"), escaped}) {
    EXPECT_FALSE(ledger.IsDue("sms", "u1", card)) << card;
    EXPECT_EQ(ledger.StateOf("sms", "u1", std::span<const std::string>(&card, 1)),
              NoticeState::kGivenUp)
        << card;
  }
  EXPECT_TRUE(ledger.IsDue("sms", "u1", "C-fine"));
  const std::string tail = ": iAttempts is no whole number from -2147483648 to 2147483647; taken as given up\n";
  // One line per row, in the order the rows come.
  const std::string big = "q7faalert: notice ledger row 001 2026 12 u1 sms C-big" + tail;
  const std::string text = "q7faalert: notice ledger row 001 2026 12 u1 sms C?[2J" + tail;
  EXPECT_TRUE(warnings.str() == big + text || warnings.str() == text + big) << warnings.str();
}

// A committed operator's notices leave memory and are read back when asked
// again; the table cannot say that an unreadable row was given up (a mail
// that listed it makes 'abc' + 1 of it), so that operator stays as loaded.
TEST_F(NoticeLedgerTest, ACommittedOperatorReadsBackAsCommittedAndAnUnreadableRowStaysGivenUp) {
  SystemSql("INSERT INTO FA_NoticeLedger " LEDGER_COLUMNS " VALUES "
            "('001',2026,12,'u1','mail','C-bad','not_sent','abc','','','')");
  NoticeLedger ledger = Ledger();
  std::ostringstream warnings;
  ledger.Load(warnings);
  ledger.Note("mail", "u1", "C-bad", false, kReasonRefused);
  ledger.Note("mail", "u1", "C-new", false, kReasonRefused);
  ledger.Note("sms", "u2", "C-new", true, "");
  ledger.Note("sms", "u2", "C-failed", false, kReasonRefused);
  ledger.CommitOperator();
  EXPECT_FALSE(ledger.IsDue("mail", "u1", "C-bad"));
  EXPECT_TRUE(ledger.IsDue("mail", "u1", "C-new"));
  EXPECT_TRUE(ledger.WasSent("sms", "u2", "C-new"));
  EXPECT_TRUE(ledger.IsDue("sms", "u2", "C-failed"));
  // Read back, a notice is a stored row: its next outcome updates it.
  ledger.Note("sms", "u2", "C-failed", true, "");
  ledger.CommitOperator();
  EXPECT_EQ(Rows("cUser_Id = 'u2' AND sCardNum = 'C-failed' AND cOutcome = 'sent' AND iAttempts = 2"), 1);
  EXPECT_EQ(warnings.str().find("C-bad"), warnings.str().rfind("C-bad")) << "named once";
}

// The period is read in pages of 10,000 rows: every row of a period longer
// than a page is known once, whichever part of the key a page ends in.
TEST_F(NoticeLedgerTest, APeriodOfMoreRowsThanAPageIsReadWhole) {
  SystemSql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 10200) "
            "INSERT INTO FA_NoticeLedger " LEDGER_COLUMNS " SELECT '001', 2026, 12, 'u' || (i % 3), "
            "CASE WHEN i % 2 THEN 'sms' ELSE 'mail' END, 'C' || i, 'sent', 1, '', '', '' FROM n");
  NoticeLedger ledger = Ledger();
  ledger.Load();
  int due = 0;
  for (int i = 0; i <= 10200; ++i) {
    due += ledger.IsDue(i % 2 ? "sms" : "mail",
                        "u" + std::to_string(i % 3), "C" + std::to_string(i));
  }
  EXPECT_EQ(due, 0);
}

TEST_F(NoticeLedgerTest, CommitInsertsNewNoticesAndCountsAnotherAttemptOnStoredOnes) {
  AddRow("001", 2026, 12, "u1", "sms", "C1", "not_sent", 1);
  NoticeLedger ledger = Ledger();
  ledger.Load();
  ledger.Note("sms", "u1", "C1", true, "");
  ledger.Note("sms", "u1", "C2", false, kReasonConnectionFailed);
  ledger.Note("mail", "u1", "C1", true, "");
  EXPECT_EQ(Rows("1"), 1) << "nothing is written before the commit";
  ledger.CommitOperator();
  EXPECT_EQ(Rows("sCardNum = 'C1' AND cChannel = 'sms' AND cOutcome = 'sent' AND iAttempts = 2 "
                 "AND dFirstAttempt = '2026-12-01T07:00:00Z' AND dLastAttempt = '" +
                 std::string(kNow) + "' AND cLastReason = ''"),
            1);
  EXPECT_EQ(Rows("cAcc_Id = '001' AND iYear = 2026 AND iPeriod = 12 AND cUser_Id = 'u1' AND "
                 "sCardNum = 'C2' AND cChannel = 'sms' AND cOutcome = 'not_sent' AND "
                 "iAttempts = 0 AND dFirstAttempt = '" + std::string(kNow) +
                 "' AND dLastAttempt = dFirstAttempt AND cLastReason = 'connection failed'"),
            1);
  EXPECT_EQ(Rows("sCardNum = 'C1' AND cChannel = 'mail' AND cOutcome = 'sent' AND iAttempts = 1"), 1);
  EXPECT_EQ(Rows("1"), 3);
  // What was committed counts for the rest of the run, as for the next one.
  EXPECT_FALSE(ledger.IsDue("sms", "u1", "C1"));
  EXPECT_TRUE(ledger.IsDue("sms", "u1", "C2"));
  ledger.Note("sms", "u1", "C2", false, kReasonRefused);
  ledger.CommitOperator();
  EXPECT_EQ(Rows("sCardNum = 'C2' AND iAttempts = 1 AND cLastReason = 'refused'"), 1);
  NoticeLedger next = Ledger();
  next.Load();
  EXPECT_FALSE(next.IsDue("sms", "u1", "C1"));
  EXPECT_TRUE(next.IsDue("sms", "u1", "C2"));
}

TEST_F(NoticeLedgerTest, AnOperatorsManyNewNoticesAreAllWritten) {
  // More new notices than one statement takes, and a stored one among them.
  AddRow("001", 2026, 12, "u1", "mail", "C7", "not_sent", 1);
  NoticeLedger ledger = Ledger();
  ledger.Load();
  for (int i = 0; i < 250; ++i) ledger.Note("mail", "u1", "C" + std::to_string(i), true, "");
  ledger.CommitOperator();
  EXPECT_EQ(Rows("cOutcome = 'sent'"), 250);
  EXPECT_EQ(Rows("sCardNum = 'C7' AND iAttempts = 2"), 1);
  EXPECT_EQ(Rows("sCardNum = 'C249' AND iAttempts = 1"), 1);
}

TEST_F(NoticeLedgerTest, OneNoticeNotedTwiceIsOneAttemptAndASentNoticeStaysSent) {
  AddRow("001", 2026, 12, "u1", "mail", "C-told", "sent", 1);
  NoticeLedger ledger = Ledger();
  ledger.Load();
  // A card listed twice: one mail, one attempt, sent when either was.
  ledger.Note("mail", "u1", "C-twice", false, kReasonRefused);
  ledger.Note("mail", "u1", "C-twice", true, "");
  ledger.Note("mail", "u1", "C-twice", false, kReasonRefused);
  EXPECT_FALSE(ledger.IsDue("mail", "u1", "C-twice"));
  // A later mail that failed does not unsay the earlier one.
  ledger.Note("mail", "u1", "C-told", false, kReasonRefused);
  ledger.CommitOperator();
  EXPECT_EQ(Rows("sCardNum = 'C-twice' AND cOutcome = 'sent' AND iAttempts = 1"), 1);
  EXPECT_EQ(Rows("sCardNum = 'C-told' AND cOutcome = 'sent' AND iAttempts = 1 AND "
                 "dLastAttempt = '2026-12-02T07:00:00Z'"),
            1);
  EXPECT_TRUE(ledger.WasSent("mail", "u1", "C-told"));
}

TEST_F(NoticeLedgerTest, AHeldBackNoticeIsWrittenButUsesUpNoAttempt) {
  NoticeLedger ledger = Ledger();
  ledger.Load();
  for (int run = 0; run < kMaxAttempts + 1; ++run) {
    ledger.NoteHeldBack("sms", "u1", "C1");
    ledger.CommitOperator();
  }
  EXPECT_EQ(Rows("sCardNum = 'C1' AND cOutcome = 'not_sent' AND iAttempts = 0 AND "
                 "cLastReason = 'held back'"),
            1);
  EXPECT_TRUE(ledger.IsDue("sms", "u1", "C1"));
  // An outcome of the same commit wins over held back, in either order.
  ledger.NoteHeldBack("sms", "u1", "C1");
  ledger.Note("sms", "u1", "C1", true, "");
  ledger.Note("sms", "u1", "C2", false, kReasonRefused);
  ledger.NoteHeldBack("sms", "u1", "C2");
  ledger.CommitOperator();
  EXPECT_EQ(Rows("sCardNum = 'C1' AND cOutcome = 'sent' AND iAttempts = 1 AND cLastReason = ''"), 1);
  EXPECT_EQ(Rows("sCardNum = 'C2' AND iAttempts = 1 AND cLastReason = 'refused'"), 1);
}

// A transport failure (a server down, an HTTP 5xx, a full disk) says nothing
// of the notice: like a held-back one it is written with its reason but uses
// no attempt, however many runs it lasts. Noted in one commit with an
// outcome that counts, the notice takes one attempt.
TEST_F(NoticeLedgerTest, ATransportFailureUsesUpNoAttempt) {
  NoticeLedger ledger = Ledger();
  ledger.Load();
  for (int run = 0; run < kMaxAttempts + 1; ++run) {
    ledger.Note("sms", "u1", "C1", false, kReasonConnectionFailed);
    ledger.CommitOperator();
  }
  EXPECT_EQ(Rows("sCardNum = 'C1' AND cOutcome = 'not_sent' AND iAttempts = 0 AND "
                 "cLastReason = 'connection failed'"),
            1);
  EXPECT_TRUE(ledger.IsDue("sms", "u1", "C1"));
  for (const auto& [first, second] : {std::pair{kReasonRefused, kReasonConnectionFailed},
                                      std::pair{kReasonConnectionFailed, kReasonRefused}}) {
    ledger.Note("mail", "u1", "C2", false, first);
    ledger.Note("mail", "u1", "C2", false, second);
    ledger.CommitOperator();
  }
  EXPECT_EQ(Rows("sCardNum = 'C2' AND cChannel = 'mail' AND iAttempts = 2"), 1);
}

TEST_F(NoticeLedgerTest, AFailingWriteRollsBackTheOperatorsNotesAndLeavesNoTransaction) {
  SystemSql("CREATE TRIGGER refuse_bad BEFORE INSERT ON FA_NoticeLedger WHEN NEW.sCardNum = 'BAD' "
            "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END");
  NoticeLedger ledger = Ledger();
  ledger.Load();
  ledger.Note("sms", "u1", "C1", true, "");
  ledger.Note("sms", "u1", "BAD", true, "");
  EXPECT_THROW(ledger.CommitOperator(), Error);
  EXPECT_EQ(Rows("1"), 0);
  // The connection takes a new transaction: the failed one was rolled back.
  ledger.Note("sms", "u1", "C1", true, "");
  ledger.CommitOperator();
  EXPECT_EQ(Rows("sCardNum = 'C1' AND iAttempts = 1"), 1);
}

// A row of a channel this run does not know (a later version's, another
// host's) is no notice of any channel the run has: each of those cards is due,
// and one line counts the rows left as they are.
TEST_F(NoticeLedgerTest, RowsOfAChannelTheRunDoesNotKnowAreLeftUnread) {
  AddRow("001", 2026, 12, "u1", "fax", "C1", "sent", 1);
  AddRow("001", 2026, 12, "u1", "fax", "C2", "sent", 1);
  AddRow("001", 2026, 12, "u1", "pa\x1bger", "C1", "sent", 1);
  AddRow("001", 2026, 12, "u1", "sms", "C2", "sent", 1);
  NoticeLedger ledger = Ledger();
  std::ostringstream warnings;
  ledger.Load(warnings);
  EXPECT_TRUE(ledger.IsDue("sms", "u1", "C1"));
  EXPECT_TRUE(ledger.IsDue("mail", "u1", "C1"));
  EXPECT_FALSE(ledger.IsDue("sms", "u1", "C2"));
  EXPECT_EQ(warnings.str(),
            "q7faalert: notice ledger: rows of a channel this run does not know, left as they "
            "are: \"fax\" (2), \"pa?ger\" (1)\n");
  ledger.Note("sms", "u1", "C1", true, "");
  ledger.CommitOperator();
  EXPECT_EQ(Rows("cChannel = 'fax'"), 2);
  EXPECT_EQ(Rows("cChannel = 'sms' AND sCardNum = 'C1' AND cOutcome = 'sent'"), 1);
}

TEST_F(NoticeLedgerTest, ASystemDatabaseWithoutTheTableIsAnErrorThatNamesIt) {
  SystemSql("DROP TABLE FA_NoticeLedger");
  NoticeLedger ledger = Ledger();
  try {
    ledger.Load();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), errnum::kDbCommandText);
    EXPECT_NE(e.description().find("FA_NoticeLedger"), std::string::npos) << e.description();
    EXPECT_NE(e.description().find("schema/system.sql"), std::string::npos) << e.description();
  }
}

// A notice that found no contact waits for one, using no attempt; one given
// up after max_attempts waits for another contact, which has max_attempts of
// its own; and no attempt ever counts past max_attempts (a mail that lists
// a card given up, brought back by a new card). What the table holds says
// the same to the next run.
TEST_F(NoticeLedgerTest, ANoticeWithoutAContactOrGivenUpWaitsForAnotherContact) {
  const uint64_t none = ContactDigestOf(""), lee = ContactDigestOf("139001"),
                 mended = ContactDigestOf("139009");
  NoticeLedger ledger = Ledger();
  ledger.Load();
  ledger.Note("sms", "u1", "C-none", false, kReasonNoContact, none);
  for (int run = 0; run < kMaxAttempts + 1; ++run) {
    ledger.Note("mail", "u1", "C-given", false, kReasonRefused, lee);
    ledger.CommitOperator();
  }
  EXPECT_EQ(Rows("sCardNum = 'C-none' AND cOutcome = 'not_sent' AND iAttempts = 0 AND "
                 "cLastReason = 'no contact' AND cContactDigest = '" + ContactDigestText(none) + "'"),
            1);
  EXPECT_EQ(Rows("sCardNum = 'C-given' AND iAttempts = 3"), 1) << "never past max_attempts";
  EXPECT_EQ(SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE cContactDigest LIKE '%139%'"), 0);
  NoticeLedger next = Ledger();
  next.Load();
  for (NoticeLedger* read : {&ledger, &next}) {
    EXPECT_EQ(read->StateOf("sms", "u1", std::vector<std::string>{"C-none"}, none), NoticeState::kNoContact);
    EXPECT_TRUE(read->IsDue("sms", "u1", "C-none", lee));
    EXPECT_EQ(read->StateOf("mail", "u1", std::vector<std::string>{"C-given"}, lee), NoticeState::kGivenUp);
    EXPECT_TRUE(read->IsDue("mail", "u1", "C-given", mended));
  }
  next.Note("mail", "u1", "C-given", false, kReasonRefused, mended);
  next.Note("sms", "u1", "C-none", true, "", lee);
  next.CommitOperator();
  EXPECT_EQ(Rows("sCardNum = 'C-given' AND iAttempts = 1 AND cContactDigest = '" +
                 ContactDigestText(mended) + "'"),
            1)
      << "the mended contact's first attempt";
  EXPECT_EQ(Rows("sCardNum = 'C-none' AND cOutcome = 'sent' AND iAttempts = 1"), 1);
}

// A table made before cContactDigest: the run goes on, says once that a
// changed contact is not noticed, and a notice without a contact is tried
// at each run (it uses no attempt), so that a number added later is used.
TEST_F(NoticeLedgerTest, ATableWithoutTheContactDigestStillWorks) {
  SystemSql("ALTER TABLE FA_NoticeLedger DROP COLUMN cContactDigest");
  NoticeLedger ledger = Ledger();
  std::ostringstream warnings;
  ledger.Load(warnings);
  EXPECT_NE(warnings.str().find("no column cContactDigest"), std::string::npos) << warnings.str();
  ledger.Note("sms", "u1", "C-none", false, kReasonNoContact, ContactDigestOf(""));
  ledger.Note("sms", "u1", "C-given", false, kReasonRefused, ContactDigestOf("139001"));
  ledger.CommitOperator();
  NoticeLedger next = Ledger();
  next.Load(warnings);
  EXPECT_TRUE(next.IsDue("sms", "u1", "C-none", ContactDigestOf("")));
  EXPECT_EQ(Rows("sCardNum = 'C-none' AND iAttempts = 0 AND cLastReason = 'no contact'"), 1);
  EXPECT_EQ(Rows("sCardNum = 'C-given' AND iAttempts = 1"), 1);
}

// alert --mark-sent: sent, with its reason kept.
TEST_F(NoticeLedgerTest, AMarkedNoticeIsSentWithItsReason) {
  NoticeLedger ledger = Ledger();
  ledger.Load();
  ledger.Note("mail", "u1", "C1", true, kReasonMarkedSent, ContactDigestOf("lee@example.org"));
  ledger.CommitOperator();
  EXPECT_EQ(Rows("cOutcome = 'sent' AND iAttempts = 1 AND cLastReason = 'marked sent'"), 1);
  EXPECT_FALSE(ledger.IsDue("mail", "u1", "C1", ContactDigestOf("other@example.org")));
}

TEST(LedgerTimeText, IsUtcIsoText) {
  EXPECT_EQ(LedgerTimeText(std::chrono::system_clock::from_time_t(0)), "1970-01-01T00:00:00Z");
  EXPECT_EQ(LedgerTimeText(LedgerClock().Now()), kNow);
}

}  // namespace
}  // namespace q7::test

namespace q7::test {
namespace {

// With receipts: what a report or bounce said decides what is due again, and
// a new attempt clears it.
TEST_F(NoticeLedgerTest, WithReceiptsAFailedOrBouncedNoticeIsDueAgainAndANewAttemptClearsIt) {
  AddRow("001", 2026, 12, "u1", "sms", "C-delivered", "sent", 1);
  AddRow("001", 2026, 12, "u1", "sms", "C-failed", "sent", 1);
  AddRow("001", 2026, 12, "u1", "sms", "C-failed-max", "sent", kMaxAttempts);
  AddRow("001", 2026, 12, "u1", "sms", "C-buffered", "sent", 1);
  AddRow("001", 2026, 12, "u1", "mail", "C-bounced", "sent", 2);
  SystemSql("UPDATE FA_NoticeLedger SET cReceipt = substr(sCardNum, 3), dReceipt = '2026-12-02T08:00:00Z' "
            "WHERE sCardNum IN ('C-delivered', 'C-failed', 'C-buffered', 'C-bounced')");
  SystemSql("UPDATE FA_NoticeLedger SET cReceipt = 'failed' WHERE sCardNum = 'C-failed-max'");
  NoticeLedger plain = Ledger();
  plain.Load();
  EXPECT_FALSE(plain.IsDue("sms", "u1", "C-failed")) << "receipts off: as before";

  NoticeLedger ledger = Ledger();
  ledger.KeepReceipts();
  ledger.Load();
  struct Case {
    const char* channel;
    const char* card;
    bool due;
  } cases[] = {{"sms", "C-delivered", false}, {"sms", "C-failed", true}, {"sms", "C-failed-max", false},
               {"sms", "C-buffered", false},  {"mail", "C-bounced", true}};
  for (const Case& c : cases) EXPECT_EQ(ledger.IsDue(c.channel, "u1", c.card), c.due) << c.card;
  const std::vector<std::string> mailCards = {"C-bounced"};
  EXPECT_EQ(ledger.NextAttempt("mail", "u1", mailCards), 3);
  ledger.Note("sms", "u1", "C-failed", true, "");
  ledger.CommitOperator();
  EXPECT_EQ(SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE sCardNum = 'C-failed' AND cOutcome = 'sent' "
                        "AND iAttempts = 2 AND cReceipt = '' AND dReceipt = ''"),
            1);
  EXPECT_EQ(SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE cReceipt = 'delivered'"), 1);
}

TEST_F(NoticeLedgerTest, WithReceiptsALedgerWithoutTheirColumnsIsAnErrorNamingThem) {
  SystemSql("CREATE TABLE Old AS SELECT cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, sCardNum, cOutcome, "
            "iAttempts, dFirstAttempt, dLastAttempt, cLastReason FROM FA_NoticeLedger; DROP TABLE FA_NoticeLedger; "
            "ALTER TABLE Old RENAME TO FA_NoticeLedger");
  Ledger().Load();  // receipts off: the table serves as it is
  NoticeLedger ledger = Ledger();
  ledger.KeepReceipts();
  try {
    ledger.Load();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.description().find("cReceipt"), std::string::npos) << e.description();
  }
}

}  // namespace
}  // namespace q7::test
