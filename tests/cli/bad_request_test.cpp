// Requests that are missing something, or point at something that is not
// there: each gets its result document, and no database is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "fixtures/alert_fixture.h"
#include "cli/database_files.h"
#include "platform/error.h"
#include "suite/login_component.h"

namespace q7::test {
namespace {

// Runs alerts in-process on a fixture with one operator and one expiring asset, each with a
// request or setting that is wrong in one respect, and reads the success, account and year
// attributes of the result document. Whole database files are read as bytes before and after the
// runs, so a write of whatever kind shows up as a difference. The fixture's recorded SMS and mail
// calls show that nothing was sent. The last test keeps one clsGetDatas for two runs, because its
// subject is the connection that the first run leaves open.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class BadRequestTest : public AlertFixture {
 protected:
  // With an operator who has both an address and a number, and an asset that expires, a run has
  // something to send; otherwise the empty call lists checked below would prove nothing.
  void SetUp() override {
    AlertFixture::SetUp();
    AddOperator("u1", "Lee", "lee@example.org", "138");
    AddExpiringAsset(1, "C1", "Desk");
  }
};

TEST_F(BadRequestTest, EachFaultGivesItsResultAndWritesNothing) {
  // Result attributes are text, so the numeric codes are turned into strings once for the
  // comparisons.
  const std::string closed = std::to_string(errnum::kObjectClosed);
  const std::string notLoggedIn = std::to_string(kLoginNotLoggedIn);
  const std::string absentNode = std::to_string(errnum::kObjectNotSet);
  struct Case {
    const char* what;
    // Edits a default RequestParts, so a case states just its fault. A std::function is needed
    // because some of the lambdas capture `this` to reach dir_.
    std::function<void(RequestParts&)> change;
    // What the result must echo. A missing account leaves the year empty too, though the request
    // still carries 2026, while an account that is present but empty still gives the year back.
    std::string success, account, year;
  };
  const Case cases[] = {
      {"no account", [](RequestParts& r) { r.withAccount = false; }, closed, "", ""},
      {"no year", [](RequestParts& r) { r.withYear = false; }, closed, "001", ""},
      {"empty account", [](RequestParts& r) { r.account = ""; }, closed, "", "2026"},
      {"empty year", [](RequestParts& r) { r.year = ""; }, closed, "001", ""},
      {"year without a database file", [](RequestParts& r) { r.year = "2030"; }, closed, "001",
       "2030"},
      {"no ConnString", [](RequestParts& r) { r.withConnString = false; }, closed, "001", "2026"},
      {"ConnString without its final semicolon",
       [this](RequestParts& r) { r.connString = "Provider=SQLite;Data Source=" + dir_; }, closed,
       "001", "2026"},
      {"folder without the databases",
       [this](RequestParts& r) { r.connString = "Provider=SQLite;Data Source=" + dir_ + "/none;"; },
       closed, "001", "2026"},
      {"a file that is no database",
       [this](RequestParts& r) { r.connString = "Provider=SQLite;Data Source=" + dir_ + "/junk;"; },
       closed, "001", "2026"},
      {"unknown provider", [this](RequestParts& r) { r.connString = "Provider=SQLOLEDB;Data Source=" + dir_ + ";"; },
       closed, "001", "2026"},
      {"no AppServer: no login", [](RequestParts& r) { r.withAppServer = false; }, notLoggedIn,
       "001", "2026"},
      {"no Notify", [](RequestParts& r) { r.withNotify = false; }, absentNode, "001", "2026"},
      {"no Object/@all", [](RequestParts& r) { r.object = "filter=\"\""; }, absentNode, "001", "2026"},
      {"all mode without filter", [](RequestParts& r) { r.object = "all=\"checked\""; }, absentNode,
       "001", "2026"},
      {"list mode without ids", [](RequestParts& r) { r.object = "all=\"\""; }, absentNode, "001",
       "2026"},
      {"SMS on without Communication/Sms",
       [](RequestParts& r) { r.notify = "sms=\"checked\""; }, absentNode, "001", "2026"},
      {"year that is not a number", [](RequestParts& r) { r.year = "20x6"; }, closed, "001", "20x6"},
      // An account or year that cannot become part of a name is a bad
      // parameter, answered before set-up; 64 bytes still go to set-up.
      {"account of 64 bytes", [](RequestParts& r) { r.account = std::string(64, 'a'); }, closed,
       std::string(64, 'a'), "2026"},
      {"account of 65 bytes", [](RequestParts& r) { r.account = std::string(65, 'a'); }, "1", "", ""},
      {"year of 200,000 bytes", [](RequestParts& r) { r.year = std::string(200000, '2'); }, "1", "", ""},
      {"account with a tab", [](RequestParts& r) { r.account = "0&#9;01"; }, "1", "", ""},
      {"year with DEL", [](RequestParts& r) { r.year = "2026&#x7f;"; }, "1", "", ""},
      {"account with a C1 control", [](RequestParts& r) { r.account = "&#x9b;001"; }, "1", "", ""},
  };
  // These files have the names that account 001 and year 2026 lead to, but hold plain text, so
  // that case fails on the content and not on a missing file.
  std::filesystem::create_directories(dir_ + "/junk");
  std::ofstream(dir_ + "/junk/ZKDATA_001_2026.db") << "this is not a database";
  std::ofstream(dir_ + "/junk/ZKSystem.db") << "nor is this";
  // Taken once before the first case and compared after the last, so a write by one of the cases
  // shows, though not which one made it.
  const std::string system = FileBytes(SystemDatabasePath(dir_));
  const std::string account = FileBytes(AccountDatabasePath(dir_, "001", "2026"));
  for (const Case& c : cases) {
    // New for each case, so one case's change does not carry over into the next.
    RequestParts requestParts;
    c.change(requestParts);
    const std::string result = RunAlert(Request(requestParts));
    EXPECT_EQ(Attribute(result, "success"), c.success) << c.what << ": " << result;
    EXPECT_EQ(Attribute(result, "account"), c.account) << c.what;
    EXPECT_EQ(Attribute(result, "year"), c.year) << c.what;
  }
  EXPECT_EQ(FileBytes(SystemDatabasePath(dir_)), system);
  EXPECT_EQ(FileBytes(AccountDatabasePath(dir_, "001", "2026")), account);
  EXPECT_EQ(FileBytes(dir_ + "/junk/ZKSystem.db"), "nor is this");
  EXPECT_TRUE(sms_->calls.empty());
  EXPECT_TRUE(mail_->calls.empty());
}

TEST_F(BadRequestTest, WrongLoginPasswordReadsNoAccountData) {
  // Set before RunAlert, since the run logs in with this setting; the request itself is the
  // default one.
  env_->settings().login.password = "wrong";
  const std::string result = RunAlert(Request({}));
  EXPECT_EQ(Attribute(result, "success"), std::to_string(kLoginNotLoggedIn)) << result;
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 0);
}

TEST_F(BadRequestTest, OpenConnectionFromAnEarlierRunIsNotRedirected) {
  // Period 0 is set before account 002 exists, so 001 alone has it; a success of 0 in the second
  // run therefore points to 001's settings.
  AccountSql("UPDATE accinformation SET cValue = '0' WHERE cName = 'iLastPeriod'");
  CreateAccountDatabase(dir_, "002", "2026");
  auto getDatas = NewGetDatas();
  // Period 0 stops the run before the dispatch, so the connection stays open.
  EXPECT_EQ(Attribute(getDatas->Alert(Request({}), 0), "success"), "0");
  // State 1 is an open connection. The test stops here if it is not, because the later comparison
  // of connection strings would then mean nothing.
  ASSERT_EQ(getDatas->members().m_cn->State(), 1);
  const std::string firstText = getDatas->members().m_cn->ConnectionString();
  RequestParts second;
  second.account = "002";
  const std::string result = getDatas->Alert(Request(second), 0);
  // The result names the account that the second request asked for, even though the data came
  // through the connection to 001.
  EXPECT_EQ(Attribute(result, "account"), "002");
  EXPECT_EQ(getDatas->members().m_cn->ConnectionString(), firstText)
      << "the open connection keeps pointing at the earlier catalog";
  EXPECT_EQ(Attribute(result, "success"), "0") << "it still reads account 001's settings";
}

}  // namespace
}  // namespace q7::test
