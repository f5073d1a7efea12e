/*
 * Checks that the message centre writes one row to UA_Message for each message it accepts, and
 * only while the login it was given is logged in. The fixture opens a connection to the account
 * database, and Send passes it along with the message texts; StoredMessages then reads the rows
 * back from the system database. Time comes from a clock the tests move by hand, so send times can
 * be compared exactly. A missing login makes SendMessage return false, whereas a bad connection or
 * message type makes it throw.
 */
#include "suite/message_centre.h"

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <memory>
#include <string>

#include "platform/database/connection.h"
#include "platform/error.h"
#include "suite/login_component.h"
#include "suite/password_hash.h"
#include "suite/sms_gateway.h"
#include "suite/suite_databases.h"

namespace q7 {
namespace {

// "Now" is 4 March 2026, 05:06:07 local time, wherever the tests run.
class FixedClock final : public Clock {
 public:
  // tm_year counts from 1900 and tm_mon from 0, so 2 is March. With tm_isdst at -1, mktime works
  // out itself whether daylight saving applies, which keeps the local hour at 5 in any time zone.
  // The result is a whole second, so advances of less than a second start from .000.
  FixedClock() {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    tm.tm_hour = 5;
    tm.tm_min = 6;
    tm.tm_sec = 7;
    tm.tm_isdst = -1;
    now_ = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  }
  std::chrono::system_clock::time_point Now() const override { return now_; }
  void Advance(std::chrono::milliseconds by) { now_ += by; }

 private:
  std::chrono::system_clock::time_point now_;
};

// A message that is valid as it stands; tests change only the fields they are about. The param
// repeats title, content, authId and the empty extra, parted by tabs, which is why two tabs follow
// FA18082, and ends with the account and year.
struct Message {
  std::string msgType = "312058", sender = "admin", receiver = "alice", title = "Assets at end of life",
              content = "C0001", authId = "FA18082", extra = "",
              param = "Assets at end of life\tC0001\tFA18082\t\ta:001\ty:2026";
};

class MessageCentreTest : public ::testing::Test {
 protected:
  MessageCentreTest() : env_(Settings{}, clock_) {}

  void SetUp() override {
    db_.Exec(test::SuiteDatabases::kSystem, "INSERT INTO UA_Login VALUES (?, ?)",
             {"DEVOZO", HashPassword("DEVOZO")});
    db_.Exec(test::SuiteDatabases::kSystem,
             "INSERT INTO UA_AccountInfo VALUES ('001', 2026, 401, '2026-01-01')");
    cn_ = std::make_shared<Connection>(env_.settings());
    cn_->SetConnectionString(db_.AccountConnectionText());
    cn_->Open();
  }

  // The result of Login is left unchecked on purpose of use: with a wrong password the caller gets
  // a component that exists but is not logged in.
  std::shared_ptr<SuiteLogin> LoggedInLogin(const std::string& password = "DEVOZO") {
    auto login = std::make_shared<SuiteLogin>(env_);
    std::string subsystem = "DP", account = "001", year = "2026", user = "DEVOZO",
                pw = password, date = "1899-01-01", server = db_.ServerText(), serial;
    login->Login(subsystem, account, year, user, pw, date, server, serial);
    return login;
  }

  bool Send(SuiteMessageCentre& centre, Variant connection, Message m = {}) {
    return centre.SendMessage(connection, m.msgType, m.sender, m.receiver, m.title, m.content,
                              m.authId, m.extra, m.param);
  }

  // typeof shows whether the type was stored as a number or as text, which the value alone would
  // not, as both read back as 312058. Ordering by iId gives the rows in the order they were
  // stored. In each row, index 1 is the message type and index 9 the send time.
  std::vector<std::vector<std::string>> StoredMessages() const {
    return db_.Rows(test::SuiteDatabases::kSystem,
                    "SELECT typeof(nMsgType), nMsgType, cSender, cReceiver, cTitle, cContent,"
                    " cAuthId, cExtra, cParam, dSendTime FROM UA_Message ORDER BY iId");
  }

  // Declared before env_, which is built with it and reads the time from it: members are built in
  // this order and destroyed in reverse, so the clock outlives the environment.
  FixedClock clock_;
  Env env_;
  test::SuiteDatabases db_;
  std::shared_ptr<Connection> cn_;
};

TEST_F(MessageCentreTest, RefusesWithoutALoggedInLogin) {
  // setLogin separates a centre whose SetLogin was not called from one that was handed a null
  // login.
  struct {
    const char* what;
    std::shared_ptr<Object> login;
    bool setLogin;
  } const cases[] = {
      {"SetLogin never called", nullptr, false},
      {"no object", nullptr, true},
      {"login that failed", LoggedInLogin("wrong"), true},
      {"object that is no login component", std::make_shared<SuiteSmsGateway>(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SuiteMessageCentre centre(env_);
    if (c.setLogin) centre.SetLogin(c.login);
    // The connection is open and the message valid in each case, so the login alone can be the
    // cause of the refusal.
    EXPECT_FALSE(Send(centre, Variant(std::shared_ptr<Object>(cn_))));
  }
  EXPECT_TRUE(StoredMessages().empty());
}

TEST_F(MessageCentreTest, StoresOneRowPerMessageInColumnOrder) {
  SuiteMessageCentre centre(env_);
  centre.SetLogin(LoggedInLogin());
  Message first;
  Message second;
  // The quote, the Chinese title and the markup characters must come back unchanged, neither
  // escaped nor cut.
  second.receiver = "O'Brien";
  second.title = "固定资产到期";
  second.content = "Router <core> & switch";
  second.extra = "x";
  ASSERT_TRUE(Send(centre, Variant(std::shared_ptr<Object>(cn_)), first));
  ASSERT_TRUE(Send(centre, Variant(std::shared_ptr<Object>(cn_)), second));

  const auto rows = StoredMessages();
  ASSERT_EQ(rows.size(), 2u);
  const Message sent[] = {first, second};
  for (size_t i = 0; i < rows.size(); ++i) {
    const Message& m = sent[i];
    const std::vector<std::string> expected{"integer", m.msgType, m.sender, m.receiver,
                                            m.title,   m.content, m.authId, m.extra,
                                            m.param,   "2026-03-04T05:06:07"};
    EXPECT_EQ(rows[i], expected);
  }
}

// One instance posts many messages: each row carries the values and the time
// of its own call, and a login that fails later stops the posting.
TEST_F(MessageCentreTest, EachMessageCarriesItsOwnTypeTimeAndLoginCheck) {
  SuiteMessageCentre centre(env_);
  auto login = LoggedInLogin();
  centre.SetLogin(login);
  const Variant connection{std::shared_ptr<Object>(cn_)};
  Message typed;
  typed.msgType = "7";
  // The advances add up to 0, 0.4, 1.0 and 62.0 seconds after 05:06:07. Stored times drop the
  // fraction, so the second message still reads 05:06:07, the third 05:06:08 and the fourth
  // 05:07:09.
  struct {
    std::chrono::milliseconds advance;
    Message message;
  } const sends[] = {{std::chrono::milliseconds(0), Message{}},
                     {std::chrono::milliseconds(400), typed},
                     {std::chrono::milliseconds(600), Message{}},
                     {std::chrono::milliseconds(61000), Message{}}};
  for (const auto& send : sends) {
    clock_.Advance(send.advance);
    ASSERT_TRUE(Send(centre, connection, send.message));
  }
  // A type that is no number raises an error and must leave no row: the list at the end holds just
  // the four messages sent before it.
  Message notANumber;
  notANumber.msgType = "seven";
  try {
    Send(centre, connection, notANumber);
    ADD_FAILURE() << "SendMessage took a type that is no number";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), errnum::kTypeMismatch);
  }
  std::string subsystem = "DP", account = "001", year = "2026", user = "DEVOZO", pw = "wrong",
              date = "1899-01-01", server = db_.ServerText(), serial;
  // The centre shares this login object, so the failed login takes effect at the next Send without
  // another SetLogin.
  login->Login(subsystem, account, year, user, pw, date, server, serial);
  EXPECT_FALSE(Send(centre, connection));

  std::vector<std::pair<std::string, std::string>> stored;
  for (const auto& row : StoredMessages()) stored.emplace_back(row[1], row[9]);
  const std::vector<std::pair<std::string, std::string>> expected{
      {"312058", "2026-03-04T05:06:07"},
      {"7", "2026-03-04T05:06:07"},
      {"312058", "2026-03-04T05:06:08"},
      {"312058", "2026-03-04T05:07:09"}};
  EXPECT_EQ(stored, expected);
}

TEST_F(MessageCentreTest, ConnectionThatCannotTakeTheRowThrows) {
  // Opened first and then closed, so the object has a valid connection text and only its state is
  // wrong.
  auto closed = std::make_shared<Connection>(env_.settings());
  closed->SetConnectionString(db_.AccountConnectionText());
  closed->Open();
  closed->Close();
  struct {
    const char* what;
    Variant connection;
    int32_t number;
  } const cases[] = {
      {"closed connection", Variant(std::shared_ptr<Object>(closed)), errnum::kObjectClosed},
      {"no connection", Variant(), errnum::kObjectNotSet},
      {"object that is no connection", Variant(std::shared_ptr<Object>(LoggedInLogin())),
       errnum::kTypeMismatch},
  };
  SuiteMessageCentre centre(env_);
  centre.SetLogin(LoggedInLogin());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Send(centre, c.connection);
      ADD_FAILURE() << "SendMessage answered";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), c.number) << e.description();
    }
  }
  // An error must not leave a row behind either.
  EXPECT_TRUE(StoredMessages().empty());
}

TEST_F(MessageCentreTest, WorksByNameThroughTheRegistry) {
  RegisterSuiteMessageCentre(env_.classes());
  auto centre = env_.CreateObject(kMessageCentreClassId);
  std::array<Variant, 1> login{Variant(std::shared_ptr<Object>(LoggedInLogin()))};
  centre->Invoke("SetLogin", login);
  Message m;
  // The connection comes first, then the eight texts in the order in which Send passes them. The
  // method name below is in lower case to show that case does not matter.
  std::array<Variant, 9> args{Variant(std::shared_ptr<Object>(cn_)),
                              Variant(m.msgType), Variant(m.sender), Variant(m.receiver),
                              Variant(m.title),   Variant(m.content), Variant(m.authId),
                              Variant(m.extra),   Variant(m.param)};
  EXPECT_EQ(centre->Invoke("sendmessage", args), Variant(true));
  EXPECT_EQ(StoredMessages().size(), 1u);
}

}  // namespace
}  // namespace q7
