// A whole alert with all three channels, once through the SQLite driver and
// once through Provider=MSDASQL (unixODBC, the SQLite ODBC driver, the
// project's SQLite extension) on the same files: everything that leaves the
// run must be the same.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixtures/alert_fixture.h"
#include "data/operators.h"
#include "harness/mail_reader.h"
#include "cli/database_files.h"
#include "odbc/odbc_test_config.h"

namespace q7::test {
namespace {

namespace fs = std::filesystem;

// What a run leaves behind, without what is made anew each time.
struct RunOutcome {
  std::string result;
  RunLogs logs;
  std::vector<std::string> messages;  // UA_Message rows, in posting order
  std::string sms;                     // the outbox's JSON lines
  std::vector<std::string> mails;      // headers but Date, Message-ID and the boundary; the decoded parts
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class OdbcAlertTest : public AlertFixture {
 protected:
  void SetUp() override {
    if (!OdbcTestConfig::DriversInstalled()) GTEST_SKIP() << "the ODBC drivers are not installed";
    OdbcTestConfig& config = OdbcTestConfig::Fresh();
    AlertFixture::SetUp();
    AddExpiringAsset(1, "C1", "Desk");
    AddExpiringAsset(2, "C2", "车床", nullptr);
    AccountSql("UPDATE fa_Cards SET dblValue = '15000000.00', dblBV = '-0.50' WHERE sCardID = 2;");
    AddOperator("u1", "Lee", "lee@example.org", "13800000001", "en-US");
    AddOperator("u2", "王伟", "wang@example.cn", "13800000002", "zh-CN");
    AddOperator("u3", "Nobody", nullptr, nullptr, "en-US");
    odbcText_ = "Provider=MSDASQL;DSN=" +
                config.AddSqliteSource("Q7Alert", AccountDatabasePath(dir_, "001", "2026")) + ";";
    fs::create_directory(dir_ + "/sms");
    env_->settings().sms.outbox_dirs = {dir_ + "/sms"};
  }

  std::string odbcText_;

  RunOutcome Run(const std::string& connString) {
    RequestParts requestParts;
    requestParts.connString = connString;
    requestParts.notify = "mail=\"checked\" sms=\"checked\" infocenter=\"checked\"";
    requestParts.communication = "<Sms server=\"file:" + dir_ + "/sms\"/>";
    RunOutcome outcome;
    auto getDatas = std::make_shared<clsGetDatas>(*env_);
    outcome.result = getDatas->Alert(Request(requestParts), 0);
    outcome.logs = getDatas->last_logs();
    outcome.messages = Messages();
    outcome.sms = ReadFile(dir_ + "/sms/sms.jsonl");
    outcome.mails = Mails();
    fs::remove(dir_ + "/sms/sms.jsonl");
    for (const auto& entry : fs::directory_iterator(dir_ + "/maildir/new")) fs::remove(entry.path());
    return outcome;
  }

  std::vector<std::string> Messages() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(SystemDatabasePath(dir_).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT nMsgType, cSender, cReceiver, cTitle, cContent, cAuthId, cExtra, "
                       "cParam, typeof(dSendTime) FROM UA_Message ORDER BY iId",
                       -1, &statement, nullptr);
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const auto* text = sqlite3_column_text(statement, i);
        row += std::string(text ? reinterpret_cast<const char*>(text) : "NULL") + "|";
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
  }

  std::vector<std::string> Mails() {
    std::vector<std::string> mails;
    for (const auto& entry : fs::directory_iterator(dir_ + "/maildir/new")) {
      const ParsedMail mail = ParseMail(ReadFile(entry.path()));
      std::string shown;
      for (const auto& [name, value] : mail.headers) {
        // Made anew for every mail: the time, the id, the parts' boundary.
        if (name != "Date" && name != "Message-ID" && name != "Content-Type") {
          shown += name + ": " + value + "\n";
        }
      }
      const Alternatives parts = ReadAlternatives(mail);
      mails.push_back(shown + "\n" + parts.text + "\n" + parts.html);
    }
    std::sort(mails.begin(), mails.end());
    return mails;
  }
};

TEST_F(OdbcAlertTest, ThroughOdbcTheRunLeavesWhatTheSqliteDriverLeaves) {
  const RunOutcome sqlite = Run(ConnString());
  const RunOutcome odbc = Run(odbcText_);

  EXPECT_EQ(Attribute(sqlite.result, "success"), "1") << sqlite.result;
  EXPECT_EQ(odbc.result, sqlite.result);
  EXPECT_EQ(odbc.logs.SmsString, sqlite.logs.SmsString);
  EXPECT_EQ(odbc.logs.MailString, sqlite.logs.MailString);
  EXPECT_EQ(odbc.logs.sInfoString, sqlite.logs.sInfoString);
  EXPECT_EQ(odbc.messages, sqlite.messages);
  EXPECT_EQ(odbc.sms, sqlite.sms);
  EXPECT_EQ(odbc.mails, sqlite.mails);

  // The comparison means something: every channel delivered, with the exact
  // amounts and the zh-CN texts.
  EXPECT_EQ(sqlite.messages.size(), 6u);  // 3 operators x 2 assets
  EXPECT_EQ(std::count(sqlite.sms.begin(), sqlite.sms.end(), '\n'), 4);
  ASSERT_EQ(sqlite.mails.size(), 2u);
  const std::string& zhMail = sqlite.mails[0].find("wang@example.cn") != std::string::npos
                                  ? sqlite.mails[0] : sqlite.mails[1];
  EXPECT_NE(zhMail.find("15,000,000.00"), std::string::npos);
  EXPECT_NE(zhMail.find("-0.50"), std::string::npos);
  EXPECT_NE(zhMail.find("车床"), std::string::npos);
  EXPECT_NE(sqlite.logs.MailString.find(Item("Nobody", "Q7.nb.nbalert.clssendmsg.00003")),
            std::string::npos) << sqlite.logs.MailString;
}

TEST_F(OdbcAlertTest, ErrorsOfARunThroughOdbcCarryTheirNumbers) {
  struct Case {
    const char* filter;
    int32_t number;
  };
  // A filter of blanks is appended as it is, and the database refuses it.
  const Case cases[] = {{"   ", -2147217900}};
  for (const Case& c : cases) {
    RequestParts requestParts;
    requestParts.connString = odbcText_;
    requestParts.object = std::string("all=\"checked\" filter=\"") + c.filter + "\"";
    testing::internal::CaptureStderr();
    const std::string result = RunAlert(Request(requestParts));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Attribute(result, "success"), std::to_string(c.number)) << result;
    // The engine's text about the filter's statement goes to stderr only.
    EXPECT_EQ(Attribute(result, "description"), kRecipientFilterFailed) << result;
    EXPECT_NE(err.find("syntax error"), std::string::npos) << err;
  }
  AccountSql("DROP TABLE accinformation;");
  RequestParts requestParts;
  requestParts.connString = odbcText_;
  const std::string result = RunAlert(Request(requestParts));
  EXPECT_EQ(Attribute(result, "success"), "-2147217900") << result;
  EXPECT_NE(Attribute(result, "description").find("no such table: accinformation"),
            std::string::npos) << result;
}

// The notice ledger through ODBC: written there, read back by either route.
TEST_F(OdbcAlertTest, ThroughOdbcTheLedgerTellsEachNoticeOnce) {
  env_->settings().delivery.once_per_period = true;
  const RunOutcome first = Run(odbcText_);
  EXPECT_EQ(std::count(first.sms.begin(), first.sms.end(), '\n'), 4);
  EXPECT_EQ(first.mails.size(), 2u);
  // Two operators, two cards, two channels; Nobody, without contacts, is not told.
  EXPECT_EQ(SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE cOutcome = 'sent' AND "
                        "iAttempts = 1 AND iYear = 2026 AND iPeriod = 12"),
            8);
  for (const std::string& route : {odbcText_, ConnString()}) {
    const RunOutcome again = Run(route);
    EXPECT_EQ(again.sms, "") << route;
    EXPECT_TRUE(again.mails.empty()) << route;
  }
}

}  // namespace
}  // namespace q7::test
