// A Null where a channel takes a value as text ends the run with the
// invalid-use-of-Null error (94), whose description names the column and the
// operator.
#include <gtest/gtest.h>

#include "alert_fixture.h"
#include "platform/error.h"

namespace q7::test {
namespace {

class NullFieldTest : public AlertFixture {};

TEST_F(NullFieldTest, TheErrorNamesTheColumnAndTheOperator) {
  struct Case {
    const char* what;
    const char* notify;
    const char* nullSql;
    const char* description;
  } cases[] = {
      {"SMS, locale", "mail=\"\" sms=\"checked\" infocenter=\"\"",
       "UPDATE Ua_User SET localeid = NULL", "Invalid use of Null: localeid of operator u05"},
      {"mail, locale", "mail=\"checked\" sms=\"\" infocenter=\"\"",
       "UPDATE Ua_User SET localeid = NULL", "Invalid use of Null: localeid of operator u05"},
      {"mail, address, with SMS on", "mail=\"checked\" sms=\"checked\" infocenter=\"\"",
       "UPDATE Ua_User SET cUserEmail = NULL", "Invalid use of Null: cUserEmail of operator u05"},
      {"message centre, name", "mail=\"\" sms=\"\" infocenter=\"checked\"",
       "UPDATE Ua_User SET cUser_Name = NULL", "Invalid use of Null: cUser_Name of operator u05"},
      {"SMS, name of an operator without a mobile", "mail=\"\" sms=\"checked\" infocenter=\"\"",
       "UPDATE Ua_User SET cUser_Name = NULL, cUserHand = NULL",
       "Invalid use of Null: cUser_Name of operator u05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemSql("DELETE FROM Ua_User; DELETE FROM ua_holdauth;");
    AccountSql("DELETE FROM fa_Cards;");
    AddOperator("u05", "Lee", "lee@example.org", "13800000000");
    AddExpiringAsset(1, "C1", "Desk");
    SystemSql(c.nullSql);
    RequestSpec spec;
    spec.notify = c.notify;
    spec.communication = "<Sms server=\"file:" + dir_ + "/sms\"/>";
    const std::string result = RunAlert(Request(spec));
    EXPECT_EQ(Attribute(result, "success"), std::to_string(errnum::kInvalidUseOfNull)) << result;
    EXPECT_EQ(Attribute(result, "description"), c.description);
  }
}

}  // namespace
}  // namespace q7::test
