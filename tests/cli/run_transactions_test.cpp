// What a run holds of the system database: the purge and each operator's
// messages commit on their own, before that operator's SMS and mail, so that
// no lock is held while a library talks to a server, a log item stands only
// for a stored row, and nothing is held once Alert returns.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

#include "fixtures/alert_fixture.h"
#include "cli/database_files.h"
#include "platform/database/database_errors.h"
#include "platform/error.h"
#include "suite/message_centre.h"

namespace q7::test {
namespace {

constexpr const char* kPosted = "Q7.nb.nbalert.clssendmsg.00005";

// A second connection to a database file, as another program holds one.
class OtherConnection {
 public:
  explicit OtherConnection(const std::string& path, int busyTimeoutMs = 0) {
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
  }
  ~OtherConnection() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  OtherConnection(const OtherConnection&) = delete;
  OtherConnection& operator=(const OtherConnection&) = delete;

  int Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  // A write of its own, committed at once; SQLITE_OK when it was let in.
  int Write() { return Exec("INSERT INTO UA_Message (nMsgType, cReceiver) VALUES (1, 'other')"); }

 private:
  sqlite3* db_ = nullptr;
};

// A mail library that runs `during` inside every mail it sends, as if the
// server took its time.
class SlowMailLibrary : public FakeMailLibrary {
 public:
  std::function<void()> during;
  int32_t Warn_NoFile(int32_t sendType, const std::u16string& address,
                      const std::u16string& contentType, const std::u16string& content,
                      const std::u16string& topic, const std::u16string& error) override {
    if (during) during();
    return FakeMailLibrary::Warn_NoFile(sendType, address, contentType, content, topic, error);
  }
};

class RunTransactionsTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    env_->settings().database.busy_timeout_ms = 50;
    AddExpiringAsset(1, "C1", "Desk");
    AddExpiringAsset(2, "C2", "Chair");
    AddOperator("u1", "Lee", "lee@example.org", "138");
    AddOperator("u2", "Kim", "kim@example.org", "139");
    AddOperator("u3", "Ann", "ann@example.org", "137");
  }
  RequestParts AllChannels() const {
    RequestParts requestParts;
    requestParts.notify = "sms=\"checked\" mail=\"checked\" infocenter=\"checked\"";
    requestParts.communication = "<Sms server=\"file:" + dir_ + "/sms\"/>";
    return requestParts;
  }
  std::string SystemPath() const { return SystemDatabasePath(dir_); }
  long StoredMessages() { return SystemCount("SELECT count(*) FROM UA_Message WHERE nMsgType = 312058"); }
};

// The other connection steps in during the first operator's first SMS, after
// that operator's messages were committed and before the next operator's.
TEST_F(RunTransactionsTest, FailingCommitEndsTheRunWithTheBusyErrorAndKeepsWhatWasCommitted) {
  struct Case {
    const char* what;
    bool wal;
    const char* hold;  // what the other connection does
  };
  const Case cases[] = {
      // In WAL mode a writer holds the write lock: the next operator's first
      // post waits out its busy timeout.
      {"a writer in WAL mode", true, "BEGIN IMMEDIATE"},
      // In rollback-journal mode a reader blocks the commit itself: the posts
      // are written, the COMMIT cannot get the exclusive lock.
      {"a reader in rollback-journal mode", false, "BEGIN; SELECT count(*) FROM UA_Message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemSql(std::string("DELETE FROM UA_Message; PRAGMA journal_mode=") + (c.wal ? "WAL" : "DELETE"));
    sms_->calls.clear();
    mail_->iniSends = mail_->closeSends = 0;
    auto other = std::make_unique<OtherConnection>(SystemPath());
    sms_->rewriteServer = [&](std::string&) {
      if (sms_->calls.size() == 1) {
        ASSERT_EQ(other->Exec(c.hold), SQLITE_OK);
      }
    };
    auto getDatas = NewGetDatas();  // kept, as clsRetTermDatas keeps its last instance
    const std::string result = getDatas->Alert(Request(AllChannels()), 0);
    const RunLogs logs = getDatas->last_logs();
    other.reset();
    sms_->rewriteServer = nullptr;

    EXPECT_EQ(Attribute(result, "success"), std::to_string(errnum::kDbBusy)) << result;
    EXPECT_NE(Attribute(result, "description").find("database is locked"), std::string::npos);
    EXPECT_EQ(logs.sInfoString, Item("Lee", kPosted) + Item("Lee", kPosted));
    EXPECT_EQ(StoredMessages(), 2);
    EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message WHERE cReceiver <> 'u1'"), 0);
    EXPECT_EQ(mail_->iniSends, 1);
    EXPECT_EQ(mail_->closeSends, 1) << "CloseSend before the error went on";
    // The kept instance holds no transaction and no lock.
    EXPECT_EQ(OtherConnection(SystemPath()).Write(), SQLITE_OK);
  }
}

// The suite's message centre, failing its sixth post (the third operator's
// second) as a database error would.
class SixthPostFails : public MessageCentre {
 public:
  explicit SixthPostFails(const Env& env) : centre_(env) {}
  void SetLogin(const std::shared_ptr<Object>& login) override { centre_.SetLogin(login); }
  bool SendMessage(Variant& connection, std::string& msgType, std::string& sender,
                   std::string& receiver, std::string& title, std::string& content,
                   std::string& authId, std::string& extra, std::string& param) override {
    if (++*posts_ == 6) throw Error(errnum::kDbGeneral, "disk I/O error");
    return centre_.SendMessage(connection, msgType, sender, receiver, title, content, authId,
                               extra, param);
  }
  std::shared_ptr<int> posts_ = std::make_shared<int>(0);

 private:
  SuiteMessageCentre centre_;
};

TEST_F(RunTransactionsTest, ErrorWhileAnOperatorsMessagesArePostedRollsThemBackWithoutItems) {
  auto posts = std::make_shared<int>(0);
  env_->classes().Register(kMessageCentreClassId, [posts](Env& env) {
    auto centre = std::make_shared<SixthPostFails>(env);
    centre->posts_ = posts;
    return centre;
  });
  auto getDatas = NewGetDatas();
  const std::string result = getDatas->Alert(Request(AllChannels()), 0);
  EXPECT_EQ(Attribute(result, "success"), std::to_string(errnum::kDbGeneral)) << result;
  EXPECT_EQ(getDatas->last_logs().sInfoString, Item("Lee", kPosted) + Item("Lee", kPosted) +
                                                   Item("Kim", kPosted) + Item("Kim", kPosted));
  EXPECT_EQ(StoredMessages(), 4);
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message WHERE cReceiver = 'u3'"), 0);
  EXPECT_EQ(mail_->closeSends, 1);
  EXPECT_EQ(OtherConnection(SystemPath()).Write(), SQLITE_OK) << "the kept instance holds no lock";
}

TEST_F(RunTransactionsTest, AnotherWriterIsLetInWhileTheMailLibraryTalksToItsServer) {
  auto slowMail = std::make_shared<SlowMailLibrary>();
  std::vector<int> otherWrites;
  slowMail->during = [&] { otherWrites.push_back(OtherConnection(SystemPath(), 50).Write()); };
  auto getDatas = NewGetDatas();
  getDatas->members().libraries.UseMail(slowMail);
  const std::string result = getDatas->Alert(Request(AllChannels()), 0);
  EXPECT_EQ(Attribute(result, "success"), "1") << result;
  EXPECT_EQ(otherWrites, std::vector<int>(3, SQLITE_OK));
  EXPECT_EQ(StoredMessages(), 6);
}

TEST_F(RunTransactionsTest, ReaderHeldThroughTheWholeRunBlocksNoPost) {
  OtherConnection reader(SystemPath());
  ASSERT_EQ(reader.Exec("BEGIN; SELECT count(*) FROM UA_Message"), SQLITE_OK);
  RunLogs logs;
  const std::string result = RunAlert(Request(AllChannels()), &logs);
  EXPECT_EQ(Attribute(result, "success"), "1") << result;
  EXPECT_EQ(StoredMessages(), 6);
  EXPECT_EQ(logs.sInfoString.size(), 6 * Item("Lee", kPosted).size());
}

TEST_F(RunTransactionsTest, InitCreatesTheSystemDatabaseInWalMode) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(SystemPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

}  // namespace
}  // namespace q7::test
