// alert --dry-run as a user runs it: what the run would do, and nothing done.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "fixtures/alert_fixture.h"
#include "harness/loopback_ports.h"
#include "fixtures/host_run.h"
#include "notify/contact_mask.h"

namespace q7::test {
namespace {

// Every file below `dir` with a hash of its bytes, but for the test's own
// files of the program's standard streams.
std::map<std::string, size_t> Files(const std::string& dir) {
  std::map<std::string, size_t> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
    files[entry.path().string()] = std::hash<std::string>()(FileText(entry.path().string()));
  }
  return files;
}

// True when a client has connected to the listening socket.
bool SomeoneConnected(int listener) {
  pollfd ready{listener, POLLIN, 0};
  return poll(&ready, 1, 0) > 0;
}

class DryRunTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddOperator("u1", "Lee", "lee@example.org", "13800001234");
    AddOperator("u2", "Kim", "kim@example.org", nullptr);
    AddExpiringAsset(1, "C1", "Desk");
    AddExpiringAsset(2, "C2", "Chair");
    smtp_ = ListenOnLoopback(4, smtpPort_);
    kannel_ = ListenOnLoopback(4, kannelPort_);
    ASSERT_GE(smtp_, 0);
    ASSERT_GE(kannel_, 0);
    const std::string gateway = "http://127.0.0.1:" + std::to_string(kannelPort_) + "/cgi-bin/sendsms";
    std::ofstream(dir_ + "/settings.toml")
        << "[resources]\ndir = \"" << Q7_SOURCE_DIR << "/resources\"\n"
        << "[mail]\ntransport = \"smtp\"\nurl = \"smtp://127.0.0.1:" << smtpPort_ << "\"\n"
        << "from = \"Fixed assets <fa@example.org>\"\n"
        << "[sms]\ngateways = [\"" << gateway << "\"]\n";
    RequestParts requestParts;
    requestParts.notify = "mail=\"checked\" sms=\"checked\" infocenter=\"checked\"";
    requestParts.communication = "<Sms server=\"" + gateway + "\"/>";
    std::ofstream(dir_ + "/request.xml") << Request(requestParts);
  }
  void TearDown() override {
    if (smtp_ >= 0) close(smtp_);
    if (kannel_ >= 0) close(kannel_);
    AlertFixture::TearDown();
  }

  int smtp_ = -1, kannel_ = -1, smtpPort_ = 0, kannelPort_ = 0;
};

TEST_F(DryRunTest, ShowsWhatTheRunWouldDoAndLeavesEveryFileAndServerAlone) {
  const auto before = Files(dir_);
  const HostOutcome o = RunHost(dir_, "alert request.xml --dry-run --config settings.toml");
  ASSERT_EQ(o.exitCode, 0) << o.err;
  std::istringstream lines(o.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    while (line.ends_with(' ')) line.pop_back();
    rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 8u) << o.out;
  EXPECT_EQ(rows[0], "OPERATOR  CHANNEL     LANGUAGE  CONTACT          CARDS  ACTION");
  EXPECT_EQ(rows[1], "u1 Lee    infocenter  en-US                      C1,C2  post");
  EXPECT_EQ(rows[2], "u1 Lee    sms         en-US     *******1234      C1,C2  send");
  EXPECT_EQ(rows[3], "u1 Lee    mail        en-US     l**@example.org  C1,C2  send");
  // Kim has an address: the mail reaches her, so the run gives her to the
  // SMS channel too, whose library is asked and finds no number.
  EXPECT_EQ(rows[5], "u2 Kim    sms         en-US                      C1,C2  send");
  EXPECT_EQ(rows[7].substr(0, 6), "<alert") << rows[7];
  EXPECT_EQ(Attribute(rows[7], "success"), "1");
  EXPECT_EQ(Files(dir_), before);
  EXPECT_FALSE(SomeoneConnected(smtp_)) << "the dry run must not reach the SMTP server";
  EXPECT_FALSE(SomeoneConnected(kannel_)) << "the dry run must not reach the SMS gateway";
}

// The check before the run is the run's own: a bad row fails the dry run as
// it would fail the run, naming every bad row, and still writes nothing.
TEST_F(DryRunTest, ABadRowFailsTheDryRunAsItWouldTheRun) {
  AddOperator("u3", "Ann", "ann@example.org", "139", "en-US");
  SystemSql("UPDATE Ua_User SET localeid = NULL WHERE cUser_Id = 'u3'");
  const auto before = Files(dir_);
  const HostOutcome o = RunHost(dir_, "alert request.xml --dry-run --error-exit --config settings.toml");
  EXPECT_EQ(o.exitCode, 3) << o.out << o.err;
  EXPECT_NE(o.err.find("bad row: operator u3: localeid is Null"), std::string::npos) << o.err;
  EXPECT_EQ(Files(dir_), before);
}

TEST_F(DryRunTest, WritesNoLogsOrSummary) {
  for (const char* args : {"--logs logs.json", "--summary"}) {
    const HostOutcome o = RunHost(dir_, std::string("alert request.xml --dry-run ") + args);
    EXPECT_EQ(o.exitCode, 2) << args;
    EXPECT_NE(o.err.find("--dry-run writes and sends nothing"), std::string::npos) << o.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/logs.json"));
}

TEST(ContactMask, ShowsEnoughToTellWhichButNotToCopy) {
  struct Case {
    const char* contact;
    std::string address, number;
  } cases[] = {
      {"lee@example.org", "l**@example.org", "***********.org"},
      {"13800001234", "*******1234", "*******1234"},
      {"1234", "****", "****"},
      {"", "", ""},
      {"@example.org", "@example.org", "********.org"},
      {"李娜@example.cn", "李*@example.cn", "*********e.cn"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MaskAddress(c.contact), c.address) << c.contact;
    EXPECT_EQ(MaskNumber(c.contact), c.number) << c.contact;
  }
}

}  // namespace
}  // namespace q7::test
