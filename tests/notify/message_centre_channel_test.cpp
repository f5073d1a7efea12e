// The message-centre channel: the purge, one message per operator and asset,
// and what stays when a run fails halfway.
#include "notify/message_centre_channel.h"

#include <gtest/gtest.h>

#include "component/run_context_of.h"
#include "fixtures/alert_fixture.h"
#include "platform/error.h"
#include "platform/outside/message_centre.h"

namespace q7::test {
namespace {

// Most of these tests run an alert and then count rows of UA_Message in the system database, since
// that is where the message centre leaves its messages. One test calls PurgeAlertMessages
// directly, to try account and year values that a pattern match would confuse. Another registers
// ScriptedCentre under the message centre's class id, to see how a refused message is logged and
// tallied. The last two check that a run that fails early posts nothing.
constexpr const char* kPosted = "Q7.nb.nbalert.clssendmsg.00005";
constexpr const char* kNotPosted = "Q7.nb.nbalert.clssendmsg.00006";

class MessageCentreNoticeTest : public AlertFixture {
 protected:
  // Three assets are expiring in each test here, so a complete run posts three messages per
  // operator.
  void SetUp() override {
    AlertFixture::SetUp();
    AddExpiringAsset(1, "C1", "Desk");
    AddExpiringAsset(2, "C2", "Chair");
    AddExpiringAsset(3, "C3", "Lamp");
  }
};

TEST_F(MessageCentreNoticeTest, EveryOperatorGetsOneMessagePerAssetWithTheParameterText) {
  AddOperator("u1", "Lee", nullptr, nullptr);  // no contact data: still told
  AddOperator("u2", "Kim", "kim@example.org", "139");
  RunLogs logs;
  EXPECT_EQ(Attribute(RunAlert(Request({}), &logs), "success"), "1");
  // The walk goes operator by operator: all of Lee's assets come before Kim's first.
  EXPECT_EQ(logs.sInfoString, Item("Lee", kPosted) + Item("Lee", kPosted) + Item("Lee", kPosted) +
                                  Item("Kim", kPosted) + Item("Kim", kPosted) + Item("Kim", kPosted));
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message WHERE nMsgType = 312058"), 6);
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message WHERE cReceiver = 'u1' AND cSender = "
                        "'admin' AND cAuthId = 'FA18082' AND cExtra = '' AND cContent = 'C2' AND "
                        "cTitle = '" + Text("Q7.CW.FA.GDZCSQL_Res.15457") + "'"),
            1);
  // cParam is tab-separated: title, card, FA18082, an empty field, then account and year. The two
  // char(9) in a row enclose the empty field. The count is 2 because both operators get a message
  // about C3.
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message WHERE cParam = '" +
                        Text("Q7.CW.FA.GDZCSQL_Res.15457") +
                        "' || char(9) || 'C3' || char(9) || 'FA18082' || char(9) || char(9) || "
                        "'a:001' || char(9) || 'y:2026'"),
            2);
}

TEST_F(MessageCentreNoticeTest, PurgeRemovesOnlyThisAccountAndYearsAlertMessagesOfEveryUser) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  // Parameter texts as the channel writes them, for the run's account 001 and
  // year 2026 and for neighbours on the same system database.
  struct Row {
    int type;
    // Each row has its own receiver, which serves as its key when the survivors are counted.
    const char* receiver;
    const char* accountAndYear;  // the end of cParam after the title, card and "FA18082"
    bool purged;
  } rows[] = {
      {312058, "someone-else", "a:001\ty:2026", true},
      {312058, "other-account", "a:010\ty:2026", false},
      {312058, "other-year", "a:001\ty:2025", false},
      {312058, "longer-account", "a:0001\ty:2026", false},
      {312058, "account-prefix", "a:001x\ty:2026", false},
      {312058, "year-prefix", "a:001\ty:20261", false},
      // Another writer's text with a field after the year still says whose
      // message it is; fields apart or in another order do not.
      {312058, "more-fields", "a:001\ty:2026\tz:9", true},
      {312058, "fields-apart", "a:001\tz:9\ty:2026", false},
      {312058, "year-first", "y:2026\ta:001", false},
      {312058, "no-param", nullptr, false},
      {100, "other-type", "a:001\ty:2026", false},
  };
  for (const Row& r : rows) {
    // A null accountAndYear becomes the bare word NULL, so the column is really NULL and not a
    // text. The \t in the other values is the same character as char(9).
    const std::string param =
        r.accountAndYear ? "'T' || char(9) || 'C9' || char(9) || 'FA18082' || char(9) || char(9) || '" +
                               std::string(r.accountAndYear) + "'"
                         : "NULL";
    const std::string sql = "INSERT INTO UA_Message (nMsgType, cReceiver, cParam) VALUES (" +
                      std::to_string(r.type) + ", '" + r.receiver + "', " + param + ")";
    SystemSql(sql);
  }
  RunAlert(Request({}));
  for (const Row& r : rows) {
    EXPECT_EQ(SystemCount(std::string("SELECT count(*) FROM UA_Message WHERE cReceiver = '") +
                          r.receiver + "'"),
              r.purged ? 0 : 1)
        << r.receiver;
  }
  // These three carry the same account and year as the purged rows, so they survive only because
  // the purge comes before the posts.
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message WHERE cReceiver = 'u1'"), 3) << "the new ones";
}

TEST_F(MessageCentreNoticeTest, PurgeComparesTheAccountAndYearLetterForLetter) {
  struct Case {
    const char* account;
    const char* year;
    const char* stored;  // the account and year fields of a stored message
    bool purged;
  } cases[] = {
      {"abc", "2026", "a:abc\ty:2026", true},
      // SQLite's LIKE would take these for the run's own.
      {"abc", "2026", "a:ABC\ty:2026", false},
      {"ABC", "2026", "a:abc\ty:2026", false},
      // As wildcards of LIKE or GLOB these would match the stored 001 or 2026.
      {"0_1%", "[2]\\", "a:001\ty:2026", false},
      {"0_1%", "[2]\\", "a:0_1%\ty:[2]\\", true},
      {"0?1*", "202[0-9]", "a:001\ty:2026", false},
      {"0?1*", "202[0-9]", "a:0?1*\ty:202[0-9]", true},
  };
  GetDatasMembers members(*env_);
  // The connection stays on the 001 database for all cases. Only m_sAccount and m_sYear change
  // below, and they decide what the purge removes.
  members.cn().SetConnectionString(ConnString() + "Initial Catalog=ZKDATA_001_2026");
  members.cn().Open();
  for (const Case& c : cases) {
    // The table is emptied each time, so the count after the purge is 0 or 1 for this case alone.
    SystemSql("DELETE FROM UA_Message");
    // The stored text is bound as a parameter, so backslashes, brackets and percent signs arrive
    // exactly as written.
    const Variant param(std::string("T\tC1\tFA18082\t\t") + c.stored);
    members.cn().ExecuteNoRecords(
        "INSERT INTO ZKSystem..UA_Message (nMsgType, cReceiver, cParam) VALUES (312058, 'x', ?)",
        std::span<const Variant>(&param, 1));
    // As a LIKE pattern "0_1%" would match 001, its "_" standing for the middle 0; as a GLOB
    // pattern "202[0-9]" would match 2026. Both must be taken as plain text.
    members.m_sAccount = c.account;
    members.m_sYear = c.year;
    PurgeAlertMessages(RunContextOf(members));
    EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), c.purged ? 0 : 1)
        << c.account << " " << c.year << " against " << c.stored;
  }
}

// A message centre that refuses chosen sends and records the rest.
class ScriptedCentre : public MessageCentre {
 public:
  // The list belongs to the test and is used up through this pointer, so it must outlive the
  // centre, and several centres would share one script.
  explicit ScriptedCentre(std::vector<bool>* results) : results_(results) {}
  void SetLogin(const std::shared_ptr<Object>& login) override { login_ = login; }
  bool SendMessage(Variant&, std::string&, std::string&, std::string&, std::string&,
                   std::string&, std::string&, std::string&, std::string&) override {
    // This also checks the order of calls: the channel has to hand over the login before its first
    // message.
    if (!login_) throw Error(91, "SetLogin was not called");
    // Once the script is used up, every further message is accepted.
    bool result = results_->empty() ? true : results_->front();
    if (!results_->empty()) results_->erase(results_->begin());
    return result;
  }

 private:
  std::vector<bool>* results_;
  std::shared_ptr<Object> login_;
};

TEST_F(MessageCentreNoticeTest, RefusedMessageIsLoggedAndTheWalkGoesOn) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  std::vector<bool> results{true, false, true};
  int created = 0;
  // The factory holds created and results by reference, so both must live until the run is over.
  // It is registered before the run so that the run gets this centre.
  env_->classes().Register(kMessageCentreClassId, [&](Env&) {
    ++created;
    return std::make_shared<ScriptedCentre>(&results);
  });
  auto getDatas = NewGetDatas();
  getDatas->Alert(Request({}), 0);
  // The false in the middle marks only the second message as not posted; the third is still sent.
  EXPECT_EQ(getDatas->last_logs().sInfoString,
            Item("Lee", kPosted) + Item("Lee", kNotPosted) + Item("Lee", kPosted));
  // Three messages go out but one object is created, so the centre is reused for all of an
  // operator's assets.
  EXPECT_EQ(created, 1) << "one message centre per operator";
  const RunTally& tally = getDatas->last_tally();
  EXPECT_EQ(tally.Of("infocenter").done, 2);
  EXPECT_EQ(tally.Of("infocenter").notDone, 1);
  EXPECT_EQ(tally.undelivered, 1) << "a refused post is a failure of the run";
}

TEST_F(MessageCentreNoticeTest, NullNameOfTheThirdOperatorStopsTheRunBeforeAnyPost) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  AddOperator("u2", "Kim", nullptr, nullptr);
  // The row is written with plain SQL to get a NULL name. The ua_holdauth row gives u3 the FA18082
  // right for account 001 and year 2026, which makes u3 one of the run's operators.
  SystemSql("INSERT INTO Ua_User VALUES ('u3', NULL, NULL, NULL, 'en-US');"
            "INSERT INTO ua_holdauth VALUES ('001',2026,'u3',1,'FA18082');");
  RunLogs logs;
  const std::string result = RunAlert(Request({}), &logs);
  EXPECT_EQ(Attribute(result, "success"), std::to_string(errnum::kInvalidUseOfNull)) << result;
  EXPECT_EQ(Attribute(result, "description"), "Invalid use of Null: cUser_Name of operator u3");
  EXPECT_EQ(logs.sInfoString, "");
  // Lee and Kim are valid, yet they get nothing either: a bad operator row is found before the
  // first post, so no half-finished run is left behind.
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 0);
}

TEST_F(MessageCentreNoticeTest, WrongLoginPasswordAnswersTheLoginComponentsError) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  env_->settings().login.password = "not the password";
  const std::string result = RunAlert(Request({}));
  // The exact number is left open; it only has to be an error number, neither 1, the answer of a
  // successful run, nor 0.
  EXPECT_NE(Attribute(result, "success"), "1") << result;
  EXPECT_NE(Attribute(result, "success"), "0") << result;
  // The answer still names the account when the login fails.
  EXPECT_EQ(Attribute(result, "account"), "001");
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 0);
}

}  // namespace
}  // namespace q7::test
