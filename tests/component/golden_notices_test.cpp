// What the demo's recipients see, against the reference copies in
// tests/golden/: per language the mail's text and HTML parts (decoded), the
// mail headers a reader is shown, the SMS texts and the message-centre rows,
// and the run's three log strings. A change of layout or wording shows there
// as a reviewable diff. With Q7_UPDATE_GOLDEN=1 the test writes the copies
// from this run instead of comparing them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "component/alert_types.h"
#include "component/cls_ret_term_datas.h"
#include "harness/mail_reader.h"
#include "cli/database_files.h"
#include "cli/embedded_schema.h"
#include "hosting/host_env.h"
#include "platform/clock.h"

namespace q7::test {
namespace {

namespace fs = std::filesystem;

const std::string kGoldenDir = std::string(Q7_SOURCE_DIR) + "/tests/golden";

// Noon of 2026-12-15, local time: the mail's date line reads 2026-12-15.
class FixedClock : public Clock {
 public:
  std::chrono::system_clock::time_point Now() const override {
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 11;
    tm.tm_mday = 15;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
  }
};

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool UpdateRequested() {
  const char* value = std::getenv("Q7_UPDATE_GOLDEN");
  return value && std::string(value) == "1";
}

// Every reference file, by its path under tests/golden/.
using GoldenFiles = std::map<std::string, std::string>;

// Rows of a query on `path`, each column as text ("" for Null).
std::vector<std::vector<std::string>> QueryRows(const std::string& path, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const unsigned char* text = sqlite3_column_text(stmt, i);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

// The demo: its databases and data as `q7faalert demo` creates them, and its
// request with every channel on, mail into a Maildir and SMS into the outbox.
class GoldenNoticesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/q7golden-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    Settings settings;
    settings.resources.dir = std::string(Q7_SOURCE_DIR) + "/resources";
    settings.mail.transport = "maildir";
    settings.mail.maildir = dir_ + "/maildir";
    settings.sms.outbox_dirs = {dir_ + "/sms"};
    fs::create_directories(dir_ + "/sms");
    CreateSystemDatabase(dir_, settings);
    CreateAccountDatabase(dir_, "001", "2026");
    RunSqlOnFile(SystemDatabasePath(dir_), std::string(EmbeddedSql("demo_system")));
    RunSqlOnFile(AccountDatabasePath(dir_, "001", "2026"), std::string(EmbeddedSql("demo_account")));
    env_ = MakeHostEnv(settings);
    env_->set_clock(clock_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string DemoRequest() const {
    const std::string server = "Provider=SQLite;Data Source=" + dir_ + ";";
    return "<alert account=\"001\" year=\"2026\" ConnString=\"" + server + "\" AppServer=\"" +
           server + "\"><Notify mail=\"checked\" sms=\"checked\" infocenter=\"checked\">"
           "<Object all=\"checked\" filter=\"\" ids=\"\"/></Notify><Communication>"
           "<Sms server=\"file:" + dir_ + "/sms\"/></Communication></alert>";
  }

  // The language of the operator whose `column` of Ua_User holds `value`.
  std::string LocaleOf(const std::string& column, const std::string& value) {
    for (const auto& row :
         QueryRows(SystemDatabasePath(dir_), "SELECT " + column + ", localeid FROM Ua_User")) {
      if (row[0] == value) return row[1];
    }
    ADD_FAILURE() << "no operator has " << column << " " << value;
    return "unknown";
  }

  void AddMails(GoldenFiles& files);
  void AddSms(GoldenFiles& files);
  void AddMessageCentreRows(GoldenFiles& files);

  std::string dir_;
  FixedClock clock_;
  std::unique_ptr<Env> env_;
};

// The headers a reader is shown, decoded and unfolded, one mail after the
// other. Date and Message-ID differ in every run and the MIME boundary is
// random, so they are left out or masked.
std::string ReaderHeaders(const ParsedMail& mail) {
  const std::string boundary = HeaderParameter(mail.One("Content-Type"), "boundary");
  std::string text;
  for (auto [name, value] : mail.headers) {
    if (name == "Date" || name == "Message-ID") continue;
    value = DecodeEncodedWords(value);
    if (!boundary.empty()) {
      for (size_t at = value.find(boundary); at != std::string::npos; at = value.find(boundary, at)) {
        value.replace(at, boundary.size(), "BOUNDARY");
      }
    }
    const size_t start = value.find_first_not_of(' ');
    text += name + ": " + (start == std::string::npos ? "" : value.substr(start)) + "\n";
  }
  return text + "\n";
}

// The address of a To header: "a@b" or "Name <a@b>".
std::string AddressOf(const std::string& to) {
  const size_t open = to.find('<'), close = to.rfind('>');
  if (open == std::string::npos || close == std::string::npos || close < open) return to;
  return to.substr(open + 1, close - open - 1);
}

// One mail.html and mail.txt per language: every recipient of a language
// gets the same notice, so a difference between two of them is a fault too.
void GoldenNoticesTest::AddMails(GoldenFiles& files) {
  std::vector<ParsedMail> mails;
  for (const auto& entry : fs::directory_iterator(dir_ + "/maildir/new")) {
    mails.push_back(ParseMail(ReadWhole(entry.path())));
  }
  std::sort(mails.begin(), mails.end(),
            [](const ParsedMail& a, const ParsedMail& b) { return a.One("To") < b.One("To"); });
  for (const ParsedMail& mail : mails) {
    const std::string to = mail.One("To");
    const std::string locale = LocaleOf("cUserEmail", AddressOf(to));
    SCOPED_TRACE(to);
    const Alternatives parts = ReadAlternatives(mail);
    for (const auto& [name, text] : {std::pair{"mail.txt", parts.text}, {"mail.html", parts.html}}) {
      const std::string path = locale + "/" + name;
      if (files.count(path)) {
        EXPECT_EQ(text, files[path]) << path << " differs between two recipients";
      } else {
        files[path] = text;
      }
    }
    files[locale + "/mail-headers.txt"] += ReaderHeaders(mail);
  }
}

// The outbox's messages in the order sent: number, a TAB, the text.
void GoldenNoticesTest::AddSms(GoldenFiles& files) {
  std::ifstream outbox(dir_ + "/sms/sms.jsonl");
  ASSERT_TRUE(outbox) << "no SMS outbox file in " << dir_ << "/sms";
  for (std::string line; std::getline(outbox, line);) {
    const auto message = nlohmann::json::parse(line);
    const std::string to = message.at("to"), text = message.at("text");
    files[LocaleOf("cUserHand", to) + "/sms.txt"] += to + "\t" + text + "\n";
  }
}

// The posted rows in the order posted, one column a line; the send time is
// left out.
void GoldenNoticesTest::AddMessageCentreRows(GoldenFiles& files) {
  const char* columns[] = {"nMsgType", "cSender", "cReceiver", "cTitle",
                           "cContent", "cAuthId", "cExtra",    "cParam"};
  std::string select = "SELECT u.localeid";
  for (const char* column : columns) select += std::string(", m.") + column;
  for (const auto& row : QueryRows(SystemDatabasePath(dir_),
                                   select + " FROM UA_Message m JOIN Ua_User u ON "
                                            "u.cUser_Id = m.cReceiver ORDER BY m.iId")) {
    std::string& text = files[row[0] + "/message-centre.txt"];
    for (size_t i = 0; i < std::size(columns); ++i) text += columns[i] + (": " + row[i + 1]) + "\n";
    text += "\n";
  }
}

// The reference files on disk, by their path under tests/golden/.
GoldenFiles StoredGoldenFiles() {
  GoldenFiles files;
  if (!fs::exists(kGoldenDir)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(kGoldenDir)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), kGoldenDir).string()] = ReadWhole(entry.path());
    }
  }
  return files;
}

void WriteGoldenFiles(const GoldenFiles& files) {
  std::error_code ec;
  fs::remove_all(kGoldenDir, ec);
  for (const auto& [path, text] : files) {
    const fs::path target = fs::path(kGoldenDir) / path;
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << text;
  }
}

TEST_F(GoldenNoticesTest, DemoNoticesMatchTheReferenceCopies) {
  auto host = env_->Create<clsRetTermDatas>(kClsRetTermDatasClassName);
  ASSERT_TRUE(host);
  const std::string result = host->Alert(DemoRequest());
  ASSERT_NE(result.find("success=\"1\""), std::string::npos) << result;

  GoldenFiles files;
  const RunLogs& logs = host->last_get_datas()->last_logs();
  files["logs.txt"] = "SmsString: " + logs.SmsString + "\nMailString: " + logs.MailString +
                      "\nsInfoString: " + logs.sInfoString + "\n";
  AddMails(files);
  AddSms(files);
  AddMessageCentreRows(files);
  if (HasFailure()) return;

  if (UpdateRequested()) {
    WriteGoldenFiles(files);
    std::cout << "Rewrote " << files.size() << " files in " << kGoldenDir << "\n";
    return;
  }
  const GoldenFiles stored = StoredGoldenFiles();
  const std::string hint = " (Q7_UPDATE_GOLDEN=1 rewrites tests/golden/ from this run)";
  for (const auto& [path, text] : files) {
    const auto found = stored.find(path);
    if (found == stored.end()) {
      ADD_FAILURE() << "tests/golden/" << path << " is missing" << hint;
    } else {
      EXPECT_EQ(text, found->second) << "tests/golden/" << path << " differs" << hint;
    }
  }
  for (const auto& [path, text] : stored) {
    EXPECT_TRUE(files.count(path)) << "tests/golden/" << path << " is not made by the run" << hint;
  }
}

}  // namespace
}  // namespace q7::test
