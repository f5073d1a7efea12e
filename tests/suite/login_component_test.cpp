/*
 * Checks that a login succeeds only for a matching user, password, account and year, and what the
 * component tells its caller when it does not. The fixture fills a system database with two users
 * and a few account rows, and each test logs a SuiteLogin in against it, directly or by method
 * name. A refused login returns false and shows in two places: a vague error from GetAccountInfo
 * and a precise FailureReason. A server that cannot be opened throws instead.
 */
#include "suite/login_component.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/error.h"
#include "suite/password_hash.h"
#include "suite/suite_databases.h"

namespace q7 {
namespace {

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Exec(test::SuiteDatabases::kSystem, "INSERT INTO UA_Login VALUES (?, ?)",
             {"DEVOZO", HashPassword("s3cret")});
    db_.Exec(test::SuiteDatabases::kSystem, "INSERT INTO UA_Login VALUES (?, ?)",
             {"O'Brien", HashPassword("pw")});
    // Account 001 exists only for 2026 and 002 only for 2025, so a right account with the other's
    // year must be refused. Item 402 holds NULL, for the case of an item that is found but has no
    // value.
    db_.Exec(test::SuiteDatabases::kSystem,
             "INSERT INTO UA_AccountInfo VALUES ('001', 2026, 401, '2026-01-01'),"
             " ('001', 2026, 402, NULL), ('002', 2025, 401, '2025-04-01')");
  }

  bool LogIn(SuiteLogin& login, std::string user, std::string password,
             std::string account = "001", std::string year = "2026") {
    return LogInAt(login, db_.ServerText(), user, password, account, year);
  }
  // The texts come by value and the rest are locals, so whatever Login does to its arguments
  // cannot reach the caller's strings.
  static bool LogInAt(SuiteLogin& login, std::string server, std::string user,
                      std::string password, std::string account = "001",
                      std::string year = "2026") {
    std::string subsystem = "DP", date = "1899-01-01", serial;
    return login.Login(subsystem, account, year, user, password, date, server, serial);
  }
  // Turns the throw a test expects into a value whose number and description can be checked. If
  // GetAccountInfo answers instead, the failure is recorded and an empty error lets the calling
  // test run on to its end.
  static Error NotLoggedInError(SuiteLogin& login) {
    std::string value;
    try {
      login.GetAccountInfo(401, value);
    } catch (const Error& e) {
      return e;
    }
    ADD_FAILURE() << "GetAccountInfo answered without a login";
    return Error(0, "");
  }

  test::SuiteDatabases db_;
  Env env_;
};

struct LoginCase {
  const char* what;
  const char* user;
  const char* password;
  const char* account;
  const char* year;
  const char* refusal;  // nullptr: logged in; else in the error of GetAccountInfo
  const char* reason;   // the start of FailureReason, for the person who runs the system
};

TEST_F(LoginTest, ChecksUserPasswordAccountAndYear) {
  constexpr const char* kCredentials = "wrong user name or password";
  constexpr const char* kAccount = "unknown account or year";
  // The refused cases change one thing at a time against the rows of SetUp. The quote cases would
  // succeed if the texts were pasted into the SQL, since OR '1'='1' matches any row. "2026.0"
  // equals 2026 as a number, yet must not count as that year.
  const LoginCase cases[] = {
      {"right password", "DEVOZO", "s3cret", "001", "2026", nullptr, ""},
      {"another account and year", "DEVOZO", "s3cret", "002", "2025", nullptr, ""},
      {"quote in the user name matches itself", "O'Brien", "pw", "001", "2026", nullptr, ""},
      {"wrong password", "DEVOZO", "S3cret", "001", "2026", kCredentials, "wrong password"},
      {"empty password", "DEVOZO", "", "001", "2026", kCredentials, "wrong password"},
      {"another user's password", "O'Brien", "s3cret", "001", "2026", kCredentials,
       "wrong password"},
      {"unknown user", "nobody", "s3cret", "001", "2026", kCredentials, "no such user"},
      {"user name in other case", "devozo", "s3cret", "001", "2026", kCredentials,
       "no such user"},
      {"quote cannot widen the user match", "x' OR '1'='1", "s3cret", "001", "2026",
       kCredentials, "no such user"},
      {"unknown account", "DEVOZO", "s3cret", "009", "2026", kAccount, "no such account or year"},
      {"unknown year", "DEVOZO", "s3cret", "001", "2025", kAccount, "no such account or year"},
      {"quote cannot widen the account match", "DEVOZO", "s3cret", "001' OR '1'='1", "2026",
       kAccount, "no such account or year"},
      {"year that is no whole number", "DEVOZO", "s3cret", "001", "2026.0", kAccount,
       "no such account or year"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SuiteLogin login(env_);
    const bool ok = LogIn(login, c.user, c.password, c.account, c.year);
    EXPECT_EQ(ok, c.refusal == nullptr);
    EXPECT_EQ(login.IsLoggedIn(), c.refusal == nullptr);
    // rfind from position 0 tests for a prefix. An empty reason is a prefix of any text, so the
    // successful cases need the exact comparison below as well.
    EXPECT_EQ(login.FailureReason().rfind(c.reason, 0), 0u) << login.FailureReason();
    if (c.refusal == nullptr) {
      EXPECT_EQ(login.FailureReason(), "");
      continue;
    }
    const Error e = NotLoggedInError(login);
    EXPECT_EQ(e.number(), kLoginNotLoggedIn);
    // The caller gets the same words for an unknown user and for a wrong password, so the error
    // does not reveal which user names exist; only FailureReason tells them apart.
    EXPECT_NE(e.description().find(c.refusal), std::string::npos) << e.description();
    // An empty text is found at position 0 of any string, so this check makes sense only for a
    // password that has characters.
    if (*c.password) {
      EXPECT_EQ(e.description().find(c.password), std::string::npos);
      EXPECT_EQ(login.FailureReason().find(c.password), std::string::npos);
    }
  }
}

TEST_F(LoginTest, GetAccountInfoBeforeLoginThrows) {
  SuiteLogin login(env_);
  const Error e = NotLoggedInError(login);
  EXPECT_EQ(e.number(), kLoginNotLoggedIn);
  EXPECT_NE(e.description().find("not logged in"), std::string::npos);
}

TEST_F(LoginTest, GetAccountInfoAnswersTheLoggedInAccount) {
  SuiteLogin login(env_);
  ASSERT_TRUE(LogIn(login, "DEVOZO", "s3cret"));
  struct {
    int32_t item;
    bool found;
    const char* value;
  } const items[] = {{401, true, "2026-01-01"}, {402, true, ""}, {999, false, ""}};
  for (const auto& i : items) {
    SCOPED_TRACE(i.item);
    // The old content shows that the value is overwritten in every case: item 999 is not found and
    // still leaves an empty text.
    std::string value = "stale";
    EXPECT_EQ(login.GetAccountInfo(i.item, value), i.found);
    EXPECT_EQ(value, i.value);
  }
}

// The second login uses the same object, so a refusal must also clear the state that the first one
// set.
TEST_F(LoginTest, FailedLoginForgetsTheEarlierOne) {
  SuiteLogin login(env_);
  ASSERT_TRUE(LogIn(login, "DEVOZO", "s3cret"));
  EXPECT_FALSE(LogIn(login, "DEVOZO", "wrong"));
  EXPECT_FALSE(login.IsLoggedIn());
  EXPECT_EQ(NotLoggedInError(login).number(), kLoginNotLoggedIn);
}

TEST_F(LoginTest, ServerThatDoesNotOpenThrows) {
  const std::string dir = db_.dir().string();
  // In turn: a folder that does not exist, a text whose end runs into the catalog name, an unknown
  // provider, and a key given twice.
  const std::string servers[] = {
      "Provider=SQLite;Data Source=" + dir + "/missing;",
      "Provider=SQLite;Data Source=" + dir,  // no ";": the catalog glues to the folder
      "Provider=NoSuchProvider;Data Source=" + dir + ";",
      "Provider=SQLite;Data Source=" + dir + ";Data Source=" + dir + ";",
  };
  for (const auto& server : servers) {
    SCOPED_TRACE(server);
    SuiteLogin login(env_);
    EXPECT_THROW(LogInAt(login, server, "DEVOZO", "s3cret"), Error);
    EXPECT_FALSE(login.IsLoggedIn());
    EXPECT_EQ(login.FailureReason().rfind("system database not found", 0), 0u)
        << login.FailureReason();
  }
}

TEST_F(LoginTest, WorksByNameThroughTheRegistry) {
  RegisterSuiteLogin(env_.classes());
  auto login = env_.CreateObject(kLoginComponentClassName);
  std::array<Variant, 8> args{Variant("DP"),     Variant("001"),        Variant("2026"),
                              Variant("DEVOZO"), Variant("s3cret"),     Variant("1899-01-01"),
                              Variant(db_.ServerText()), Variant("")};
  // The name is in lower case although the method is Login, and the eight arguments stand in the
  // order LogInAt passes them.
  EXPECT_EQ(login->Invoke("login", args), Variant(true));
  std::array<Variant, 2> info{Variant(int32_t{401}), Variant("")};
  EXPECT_EQ(login->Invoke("GetAccountInfo", info), Variant(true));
  // The item's value comes back through the argument array, while the result of Invoke only says
  // whether the item was found.
  EXPECT_EQ(info[1], Variant("2026-01-01"));
}

}  // namespace
}  // namespace q7
