// A Null where a channel takes a value as text ends the run with the
// invalid-use-of-Null error (94), whose description names the column and the
// operator; the rows are checked before the run's first side effect, so such
// a run deletes, posts and sends nothing.
#include <gtest/gtest.h>

#include "fixtures/alert_fixture.h"
#include "platform/error.h"

namespace q7::test {
namespace {

// Sets columns to Null in the operator and asset rows, runs an alert with a chosen set of
// channels, and checks whether the run stops and which Null it names. The constants here are the
// channel attributes of the request's Notify element. SetUpRows restores the same rows before each
// run, so one case's Nulls cannot reach the next. After a run that stops, the message table must
// still hold its one earlier row, and the recorders sms_ and mail_ must have seen no call.
constexpr const char* kAll = "mail=\"checked\" sms=\"checked\" infocenter=\"checked\"";
constexpr const char* kSms = "mail=\"\" sms=\"checked\" infocenter=\"\"";
constexpr const char* kMail = "mail=\"checked\" sms=\"\" infocenter=\"\"";
constexpr const char* kCentre = "mail=\"\" sms=\"\" infocenter=\"checked\"";
constexpr const char* kSmsAndMail = "mail=\"checked\" sms=\"checked\" infocenter=\"\"";

class NullFieldTest : public AlertFixture {
 protected:
  // Two operators, u05 then u06, and two assets, C1 then C2; an earlier
  // alert message of the run's account and year, which a purge would delete.
  void SetUpRows() {
    // Clearing comes first because a test calls this more than once; it also removes the Nulls and
    // the messages that the previous run left.
    SystemSql("DELETE FROM Ua_User; DELETE FROM ua_holdauth; DELETE FROM UA_Message;");
    AccountSql("DELETE FROM fa_Cards;");
    AddOperator("u05", "Lee", "lee@example.org", "13800000000");
    AddOperator("u06", "Kim", "kim@example.org", "13900000000");
    AddExpiringAsset(1, "C1", "Desk");
    AddExpiringAsset(2, "C2", "Chair");
    // char(9) is a TAB, which separates the fields of cParam. The account 001 and year 2026 in it
    // are those of the run, so this row vanishes if a purge takes place.
    SystemSql("INSERT INTO UA_Message (nMsgType, cReceiver, cParam) VALUES (312058, 'old', "
              "'T' || char(9) || 'a:001' || char(9) || 'y:2026')");
    // The recorders live as long as the test. Without this, the sends of a case that goes through
    // would be counted against the next case that must send nothing.
    sms_->calls.clear();
    mail_->calls.clear();
    mail_->iniSends = 0;
  }
};

TEST_F(NullFieldTest, TheErrorNamesTheColumnAndTheOperatorAndNothingIsDone) {
  // Where several rows hold a Null, the expected text pins the order of the checks. With SMS on,
  // an operator's name comes before the assets, and all assets are checked for u05 before u06 is
  // looked at: a Null name on card 2 is reported for u05 although u06 has a Null locale. A Null
  // address stops the run while the operator has a mobile number, but an operator with neither
  // contact stops nothing. The column's spelling is compared exactly, cUser_name with a mobile
  // number and cUser_Name without one.
  struct Case {
    const char* what;
    const char* notify;
    const char* userSql;  // on the system database's Ua_User
    const char* cardSql;  // on the account database's fa_Cards
    const char* description;  // "" when the run goes through
  } cases[] = {
      {"SMS, locale", kSms, "UPDATE Ua_User SET localeid = NULL", "",
       "Invalid use of Null: localeid of operator u05"},
      {"mail, locale", kMail, "UPDATE Ua_User SET localeid = NULL", "",
       "Invalid use of Null: localeid of operator u05"},
      {"the second operator's locale", kAll, "UPDATE Ua_User SET localeid = NULL WHERE cUser_id = 'u06'", "",
       "Invalid use of Null: localeid of operator u06"},
      {"mail, address, with SMS on", kSmsAndMail, "UPDATE Ua_User SET cUserEmail = NULL", "",
       "Invalid use of Null: cUserEmail of operator u05"},
      {"message centre, name", kCentre, "UPDATE Ua_User SET cUser_Name = NULL", "",
       "Invalid use of Null: cUser_Name of operator u05"},
      {"SMS, name", kSms, "UPDATE Ua_User SET cUser_Name = NULL", "",
       "Invalid use of Null: cUser_name of operator u05"},
      {"SMS, name of an operator without a mobile", kSms,
       "UPDATE Ua_User SET cUser_Name = NULL, cUserHand = NULL", "",
       "Invalid use of Null: cUser_Name of operator u05"},
      {"SMS, an asset number", kSms, "", "UPDATE fa_Cards SET sAssetNum = NULL",
       "Invalid use of Null: sAssetnum of an expiring asset, for operator u05"},
      {"SMS, a name after the locale", kSms,
       "UPDATE Ua_User SET localeid = NULL WHERE cUser_id = 'u06'",
       "UPDATE fa_Cards SET sAssetName = NULL WHERE sCardID = 2",
       "Invalid use of Null: sAssetname of an expiring asset, for operator u05"},
      {"the first operator's name after the second card's", kSms,
       "UPDATE Ua_User SET cUser_Name = NULL", "UPDATE fa_Cards SET sAssetName = NULL WHERE sCardID = 2",
       "Invalid use of Null: cUser_name of operator u05"},
      // What no channel takes as text stops nothing.
      {"mail, asset texts", kMail,
       "", "UPDATE fa_Cards SET sAssetNum = NULL, sAssetName = NULL", ""},
      {"message centre, asset name and locale", kCentre,
       "UPDATE Ua_User SET localeid = NULL", "UPDATE fa_Cards SET sAssetName = NULL", ""},
      {"SMS and mail, no contact at all", kSmsAndMail,
       "UPDATE Ua_User SET cUserEmail = NULL, cUserHand = NULL, localeid = NULL", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUpRows();
    // An empty string means that this database keeps the rows as SetUpRows made them.
    if (*c.userSql) SystemSql(c.userSql);
    if (*c.cardSql) AccountSql(c.cardSql);
    RequestParts requestParts;
    requestParts.notify = c.notify;
    requestParts.communication = "<Sms server=\"file:" + dir_ + "/sms\"/>";
    const std::string result = RunAlert(Request(requestParts));
    // A run that goes through may purge, post and send, so the checks for no side effects below do
    // not apply to it.
    if (*c.description == '\0') {
      EXPECT_EQ(Attribute(result, "success"), "1") << result;
      continue;
    }
    EXPECT_EQ(Attribute(result, "success"), std::to_string(errnum::kInvalidUseOfNull)) << result;
    EXPECT_EQ(Attribute(result, "description"), c.description);
    // The one row is the earlier message from SetUpRows.
    EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 1) << "nothing purged or posted";
    EXPECT_TRUE(sms_->calls.empty());
    EXPECT_TRUE(mail_->calls.empty());
    EXPECT_EQ(mail_->iniSends, 0);
  }
}

TEST_F(NullFieldTest, EveryBadRowIsListedNotOnlyTheFirst) {
  SetUpRows();
  // A third operator, so that the bad rows u05 and u07 have a good one, u06, between them, which
  // must not be listed.
  AddOperator("u07", "Ann", "ann@example.org", "137");
  SystemSql("UPDATE Ua_User SET localeid = NULL WHERE cUser_id = 'u05';"
            "UPDATE Ua_User SET localeid = NULL, cUser_Name = NULL WHERE cUser_id = 'u07'");
  AccountSql("UPDATE fa_Cards SET sAssetName = NULL WHERE sCardID = 2");
  RequestParts requestParts;
  requestParts.notify = kAll;
  requestParts.communication = "<Sms server=\"file:" + dir_ + "/sms\"/>";
  auto getDatas = NewGetDatas();
  const std::string result = getDatas->Alert(Request(requestParts), 0);
  // The answer still describes just the first Null met; the full list is read from the object
  // afterwards. It holds one line for each bad row, operators before assets, and u07's two columns
  // share a line.
  EXPECT_EQ(Attribute(result, "description"), "Invalid use of Null: localeid of operator u05");
  EXPECT_EQ(getDatas->last_bad_rows(),
            (std::vector<std::string>{"operator u05: localeid is Null",
                                      "operator u07: cUser_Name, localeid are Null",
                                      "expiring asset C2: sAssetName is Null"}));
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 1);

  SetUpRows();  // mended: the next run lists nothing and goes through
  // The same object runs again on purpose: the list has to belong to the latest run, so the three
  // lines from before must be gone.
  EXPECT_EQ(Attribute(getDatas->Alert(Request(requestParts), 0), "success"), "1");
  EXPECT_TRUE(getDatas->last_bad_rows().empty());
}

}  // namespace
}  // namespace q7::test
