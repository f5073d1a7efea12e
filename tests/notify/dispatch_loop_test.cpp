// The dispatch loop: which channels each operator gets, what is prepared once,
// and what is closed at the end.
#include "notify/dispatch_loop.h"

#include <gtest/gtest.h>

#include "fixtures/alert_fixture.h"
#include "platform/error.h"

namespace q7::test {
namespace {

// Runs whole alerts over two expiring assets and checks which calls reach the recording SMS and
// mail libraries, what the logs and the tally say, and which sessions, messages and connections
// the run opens, purges or closes. A test adds its operators with or without contacts, builds the
// request from the channel switches and the SMS server, runs it, and then reads the fakes, the
// logs or the system database. The fakes keep their calls and counters for a whole test, so a test
// that loops over cases either clears what it counts or expects nothing in any case.
constexpr const char* kNoMobile = "Q7.nb.nbalert.clssendmsg.00002";
constexpr const char* kNoEmail = "Q7.nb.nbalert.clssendmsg.00003";

// SetUp adds no operator, so each test decides who is told and by which contact. One operator with
// both channels on gives two SMS, one per asset, and one mail that lists both.
class DispatchLoopTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddExpiringAsset(1, "C1", "Desk");
    AddExpiringAsset(2, "C2", "Chair");
  }
  // A channel that is off is written as an empty attribute, not left out: Switches(true, false)
  // gives sms="checked" mail="" infocenter="".
  std::string Switches(bool sms, bool mail, bool info = false) {
    return std::string("sms=\"") + (sms ? "checked" : "") + "\" mail=\"" + (mail ? "checked" : "") +
           "\" infocenter=\"" + (info ? "checked" : "") + "\"";
  }
  // The infocenter switch stays off here; tests that need it overwrite notify afterwards. The
  // default server is not blank, because a blank one counts as no SMS contact.
  RequestParts Parts(bool sms, bool mail, const std::string& server = "file:/tmp/x") {
    RequestParts requestParts;
    requestParts.notify = Switches(sms, mail);
    requestParts.communication = "<Sms server=\"" + server + "\"/>";
    return requestParts;
  }
};

// With one channel on, an operator without its contact gets a note in that channel's log and no
// call. With both on, either contact is enough for both channels: hand false and email true still
// gives two SMS calls and one mail. The notes come back when both contacts are missing.
TEST_F(DispatchLoopTest, DecisionTableForFlagsAndContactData) {
  struct Row {
    bool sms, mail, hand, email;
    size_t smsCalls, mailCalls;  // per operator: two assets, one mail
    std::string smsLog, mailLog;
  };
  // A note is logged once per operator but a sent item once per asset, so smsNote stands alone in
  // the rows where smsSent is doubled.
  const std::string smsNote = std::string("{resid:") + kNoMobile + "}Lee  ";
  const std::string mailNote = std::string("{resid:") + kNoEmail + "}Lee  ";
  const std::string smsSent = "{resid:Q7.nb.nbalert.clssendmsg.00007}Lee  ";
  const std::string mailSent = "{resid:Q7.nb.nbalert.clssendmsg.00009}Lee  ";
  const Row rows[] = {
      {false, false, true, true, 0, 0, "", ""},
      {true, false, true, false, 2, 0, smsSent + smsSent, ""},
      {true, false, false, true, 0, 0, smsNote, ""},
      {false, true, false, true, 0, 1, "", mailSent},
      {false, true, true, false, 0, 0, "", mailNote},
      {true, true, true, true, 2, 1, smsSent + smsSent, mailSent},
      {true, true, false, true, 2, 1, smsSent + smsSent, mailSent},
      {true, true, true, false, 2, 1, smsSent + smsSent, mailSent},
      {true, true, false, false, 0, 0, smsNote, mailNote},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "sms " << row.sms << " mail " << row.mail << " hand "
                                    << row.hand << " email " << row.email);
    // Removes the previous row's operator and authorization, so that u1 can be added again with
    // this row's contacts and is the sole operator.
    SystemSql("DELETE FROM Ua_User; DELETE FROM ua_holdauth;");
    AddOperator("u1", "Lee", row.email ? "lee@example.org" : "", row.hand ? "138" : nullptr);
    sms_->calls.clear();
    mail_->calls.clear();
    RunLogs logs;
    RunAlert(Request(Parts(row.sms, row.mail)), &logs);
    EXPECT_EQ(sms_->calls.size(), row.smsCalls);
    EXPECT_EQ(mail_->calls.size(), row.mailCalls);
    EXPECT_EQ(logs.SmsString, row.smsLog);
    EXPECT_EQ(logs.MailString, row.mailLog);
    EXPECT_EQ(logs.sInfoString, "");
  }
}

// With both channels on, an operator who lacks one contact is still given to
// that channel; what it fails to send there is no failure of the run.
TEST_F(DispatchLoopTest, UndeliveredCountsOnlyOperatorsWhoHaveTheContact) {
  struct Row {
    bool hand, email;
    std::string server;
    // The first two count messages that did not go out, whoever they were for; undelivered leaves
    // out those whose operator lacks the contact. Without a mobile number the two SMS drop out of
    // 2 + 1 and 1 remains; without an address the mail drops out and 2 remain.
    long smsNotSent, mailNotSent, undelivered;
  } rows[] = {
      {true, true, "file:/tmp/x", 2, 1, 3},
      {false, true, "file:/tmp/x", 2, 1, 1},
      {true, false, "file:/tmp/x", 2, 1, 2},
      {true, true, "  ", 2, 1, 1},  // a server of blanks: no SMS contact
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "hand " << row.hand << " email " << row.email);
    SystemSql("DELETE FROM Ua_User; DELETE FROM ua_holdauth;");
    AddOperator("u1", "Lee", row.email ? "lee@example.org" : "", row.hand ? "138" : nullptr);
    sms_->calls.clear();
    mail_->calls.clear();
    // Scripts the answer 0, not sent, for the two SMS calls and the one mail call that a single
    // operator brings about.
    sms_->results.assign(2, 0);
    mail_->results.assign(1, 0);
    auto getDatas = NewGetDatas();
    const std::string result = getDatas->Alert(Request(Parts(true, true, row.server)), 0);
    // The outcome is 1 although no message went out: failed sends show in the tally and do not
    // turn the run into an error.
    EXPECT_EQ(Attribute(result, "success"), "1") << result;
    const RunTally& tally = getDatas->last_tally();
    EXPECT_EQ(tally.Of("sms").notDone, row.smsNotSent);
    EXPECT_EQ(tally.Of("mail").notDone, row.mailNotSent);
    EXPECT_EQ(tally.undelivered, row.undelivered);
  }
}

// Sites switch all three channels on: each channel walks the assets from the
// first, whatever the channel before it left behind.
TEST_F(DispatchLoopTest, EveryChannelOnGivesEachChannelEveryAsset) {
  AddOperator("u1", "Lee", "lee@example.org", "138");
  RequestParts requestParts = Parts(true, true);
  requestParts.notify = Switches(true, true, true);
  RunLogs logs;
  EXPECT_EQ(Attribute(RunAlert(Request(requestParts), &logs), "success"), "1");
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 2);
  // An ASSERT, because the lines below index the calls and must not run on a shorter list.
  ASSERT_EQ(sms_->calls.size(), 2u);
  EXPECT_NE(sms_->calls[0].message.find("Desk"), std::string::npos) << sms_->calls[0].message;
  EXPECT_NE(sms_->calls[1].message.find("Chair"), std::string::npos) << sms_->calls[1].message;
  ASSERT_EQ(mail_->calls.size(), 1u);
  for (const char* row : {"C1", "Desk", "C2", "Chair"}) {
    EXPECT_NE(mail_->calls[0].content.find(row), std::string::npos) << row;
  }
}

TEST_F(DispatchLoopTest, ServerOfBlanksMeansNoSmsContactButHandOfBlanksCounts) {
  AddOperator("u1", "Lee", nullptr, "138");
  AddOperator("u2", "Kim", nullptr, "   ");
  RunLogs logs;
  // Lee has a number, but with a server of blanks neither operator has an SMS contact, so both get
  // the note.
  RunAlert(Request(Parts(true, false, "   ")), &logs);
  EXPECT_TRUE(sms_->calls.empty());
  EXPECT_EQ(logs.SmsString, std::string("{resid:") + kNoMobile + "}Lee  {resid:" + kNoMobile +
                                "}Kim  ");
  // The first run made no call, so the total of 4 is this run's alone: two operators times two
  // assets, Kim's number of blanks included.
  RunAlert(Request(Parts(true, false)), &logs);
  EXPECT_EQ(sms_->calls.size(), 4u) << "a mobile number of blanks is present";
}

TEST_F(DispatchLoopTest, NoOperatorPreparesNothing) {
  SystemSql("INSERT INTO UA_Message (nMsgType, cReceiver) VALUES (312058, 'old')");
  int gateways = 0;
  // Puts a counting factory in place of the gateway class, so that a gateway created without
  // anyone to tell would show.
  env_->classes().Register("SMSGATE.SmsGateInterface", [&gateways](Env&) {
    ++gateways;
    return std::make_shared<Object>();
  });
  RequestParts requestParts = Parts(true, true);
  requestParts.notify = "sms=\"checked\" mail=\"checked\" infocenter=\"checked\"";
  // The test holds the component itself, since the state of its connection is read after Alert has
  // returned.
  auto getDatas = NewGetDatas();
  const std::string result = getDatas->Alert(Request(requestParts), 0);
  EXPECT_EQ(Attribute(result, "success"), "0") << result;
  EXPECT_EQ(mail_->iniSends, 0);
  EXPECT_EQ(gateways, 0);
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 1) << "no purge";
  EXPECT_EQ(getDatas->members().m_cn->State(), 0) << "the connection is closed";
}

TEST_F(DispatchLoopTest, MailSessionIsOpenedOnceAndClosedAfterTheLastOperator) {
  AddOperator("u1", "Lee", "lee@example.org", nullptr);
  AddOperator("u2", "Kim", "kim@example.org", nullptr);
  RunLogs logs;
  const std::string result = RunAlert(Request(Parts(false, true)), &logs);
  EXPECT_EQ(Attribute(result, "success"), "1");
  // Both operators' mails go through one session: a session per operator would give 2 here.
  EXPECT_EQ(mail_->iniSends, 1);
  EXPECT_EQ(mail_->closeSends, 1);
  EXPECT_EQ(mail_->calls.size(), 2u);
}

TEST_F(DispatchLoopTest, ErrorAfterIniSendStillClosesTheMailSession) {
  AddOperator("u1", "Lee", "lee@example.org", nullptr);
  RequestParts requestParts = Parts(false, true);
  // The infocenter switch has to be on, or the run would not reach the purge that is made to fail.
  requestParts.notify = Switches(false, true, true);
  SystemSql("DROP TABLE UA_Message");  // the purge fails, after IniSend
  const std::string result = RunAlert(Request(requestParts));
  EXPECT_NE(Attribute(result, "success"), "1") << result;
  EXPECT_EQ(mail_->iniSends, 1);
  EXPECT_EQ(mail_->closeSends, 1);
}

// What the SMS channel needs of the request is read before the mail session
// opens and the purge runs.
TEST_F(DispatchLoopTest, SmsWithoutServerFailsBeforeTheMailSessionAndThePurge) {
  AddOperator("u1", "Lee", "lee@example.org", "138");
  // The message is marked with account 001 and year 2026, its fields parted by tabs. A count that
  // stays 1 shows that the purge was not reached.
  SystemSql("INSERT INTO UA_Message (nMsgType, cParam) VALUES (312058, 'T' || char(9) || 'a:001' || "
            "char(9) || 'y:2026')");
  struct Case {
    const char* communication;
    // The two requests fail differently: without an Sms element the object is not set, while an
    // Sms element that lacks the server attribute yields Null.
    int32_t error;
  } cases[] = {{"", errnum::kObjectNotSet}, {"<Sms sever=\"file:/tmp/x\"/>", errnum::kInvalidUseOfNull}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.communication);
    RequestParts requestParts = Parts(true, true);
    requestParts.notify = Switches(true, true, true);
    requestParts.communication = c.communication;
    const std::string result = RunAlert(Request(requestParts));
    EXPECT_EQ(Attribute(result, "success"), std::to_string(c.error)) << result;
    EXPECT_EQ(mail_->iniSends, 0);
    EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 1) << "nothing purged";
  }
}

// A host that keeps the component between runs must not keep the SMS
// library's connection and outbox files open until the next run.
TEST_F(DispatchLoopTest, TheSmsLibrarysRunEndsWithTheAlertOnEveryPath) {
  AddOperator("u1", "Lee", "lee@example.org", "138");
  RequestParts failing = Parts(true, true);
  failing.communication.clear();  // SMS on without Communication/Sms: the run fails
  const struct {
    const char* what;
    RequestParts requestParts;
    std::string success;
  } cases[] = {
      {"a run that sends", Parts(true, true), "1"},
      {"a run that fails", failing, std::to_string(errnum::kObjectNotSet)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sms_->endOfRuns = 0;
    EXPECT_EQ(Attribute(RunAlert(Request(c.requestParts)), "success"), c.success);
    // Exactly one: the end of the run must be neither left out after an error nor signalled twice.
    EXPECT_EQ(sms_->endOfRuns, 1);
  }
}

TEST_F(DispatchLoopTest, SmsWithoutServerAttributeFails) {
  AddOperator("u1", "Lee", nullptr, "138");
  RequestParts requestParts = Parts(true, false);
  // A missing attribute is an error, unlike a server of blanks, which is a missing contact and
  // lets the run finish.
  requestParts.communication = "<Sms/>";
  EXPECT_EQ(Attribute(RunAlert(Request(requestParts)), "success"), std::to_string(errnum::kInvalidUseOfNull));
}

TEST_F(DispatchLoopTest, SwitchesAreOnOnlyForTheExactWordAndTheFirstNotifyCounts) {
  AddOperator("u1", "Lee", "lee@example.org", "138");
  RequestParts requestParts;
  // Another case or a trailing blank leaves a channel off, so this run has no channel at all and
  // ends with outcome 0.
  requestParts.notify = "mail=\"Checked\" sms=\"checked \" infocenter=\"CHECKED\"";
  requestParts.communication = "<Sms server=\"x\"/>";
  RunLogs logs;
  EXPECT_EQ(Attribute(RunAlert(Request(requestParts), &logs), "success"), "0");
  EXPECT_EQ(mail_->iniSends, 0);
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 0);

  // The first Notify has no mail attribute and the one nested in x has it. One mail goes out, so
  // the switch is found on the later element when the first does not carry it.
  const std::string twoNotify =
      "<r account=\"001\" year=\"2026\" ConnString=\"" + ConnString() + "\" AppServer=\"" +
      ConnString() + "\"><Notify><Object all=\"checked\" filter=\"\"/></Notify>"
      "<x><Notify mail=\"checked\"/></x></r>";
  RunAlert(twoNotify, &logs);
  EXPECT_EQ(mail_->calls.size(), 1u);
}

TEST_F(DispatchLoopTest, NullNameOfAnOperatorWithANoteEndsTheRun) {
  AddOperator("u1", "Lee", nullptr, "138");
  // Neither operator has an address, so with mail alone on both need a note, and a note contains
  // the name. Lee's can be written; the Null name of u2 ends the run with an error.
  SystemSql("INSERT INTO Ua_User VALUES ('u2', NULL, NULL, NULL, 'en-US');"
            "INSERT INTO ua_holdauth VALUES ('001',2026,'u2',1,'FA18082');");
  RunLogs logs;
  const std::string result = RunAlert(Request(Parts(false, true)), &logs);
  EXPECT_EQ(Attribute(result, "success"), std::to_string(errnum::kInvalidUseOfNull));
}

}  // namespace
}  // namespace q7::test
