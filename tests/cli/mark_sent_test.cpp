// alert --mark-sent as a site runs it after an upgrade: the period that an
// older version told is recorded in the notice ledger, and nothing is sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/file_delivery_site.h"
#include "fixtures/host_run.h"

namespace q7::test {
namespace {

class MarkSentTest : public FileDeliverySite {
 protected:
  void SetUp() override {
    FileDeliverySite::SetUp();
    SetUpSite("mail=\"checked\" sms=\"checked\" infocenter=\"checked\"");
  }
};

// What cannot go with --mark-sent is refused before anything is read: no
// file is written, nothing recorded, posted or sent.
TEST_F(MarkSentTest, RefusesWhatItCannotGoWith) {
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"--mark-sent --dry-run --once-per-period", "give one of them"},
      {"--mark-sent --once-per-period --logs out.json", "leave out --logs, --metrics and --summary"},
      {"--mark-sent --once-per-period --metrics out.prom", "leave out --logs, --metrics and --summary"},
      {"--mark-sent --once-per-period --summary", "leave out --logs, --metrics and --summary"},
      {"--dry-run --metrics out.prom", "--dry-run writes and sends nothing"},
      // The settings file leaves the ledger off.
      {"--mark-sent", "add --once-per-period or set [delivery] once_per_period = true"},
  };
  for (const Case& c : cases) {
    const HostOutcome o = RunHost(dir_, std::string("alert request.xml --config settings.toml ") + c.args);
    EXPECT_EQ(o.exitCode, 2) << c.args << "\n" << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << c.args << "\n" << o.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.json"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.prom"));
  EXPECT_EQ(Delivered(), std::make_pair(0L, 0L));
  EXPECT_EQ(SystemCount("SELECT count(*) FROM FA_NoticeLedger"), 0);
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 0);
}

// The upgrade's step: every notice still due recorded as sent, nothing
// posted, purged or sent, what it recorded in the dry run's table; the next
// run of the period then tells nothing again.
TEST_F(MarkSentTest, RecordsThePeriodAsToldAndTheNextRunTellsNothing) {
  AddOperator("u2", "Kim", "kim@example.org", nullptr);  // no number: not marked as sent
  SystemSql("INSERT INTO UA_Message (nMsgType, cParam) VALUES (312058, 'T' || char(9) || 'C9' || "
            "char(9) || 'FA18082' || char(9) || char(9) || 'a:001' || char(9) || 'y:2026')");
  const HostOutcome marked = RunHost(dir_, "alert request.xml --config settings.toml --mark-sent --once-per-period");
  ASSERT_EQ(marked.exitCode, 0) << marked.err;
  std::istringstream lines(marked.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    while (line.ends_with(' ')) line.pop_back();
    rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 6u) << marked.out;
  EXPECT_EQ(rows[1], "u1 Lee    sms      en-US     *******1234      C1     marked sent");
  EXPECT_EQ(rows[2], "u1 Lee    mail     en-US     l**@example.org  C1     marked sent");
  EXPECT_EQ(rows[3], "u2 Kim    sms      en-US                      C1     no contact");
  EXPECT_EQ(rows[4], "u2 Kim    mail     en-US     k**@example.org  C1     marked sent");
  EXPECT_EQ(Delivered(), std::make_pair(0L, 0L));
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 1) << "nothing purged or posted";
  EXPECT_EQ(SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE cOutcome = 'sent' AND "
                        "cLastReason = 'marked sent'"),
            3);
  EXPECT_EQ(SystemCount("SELECT count(*) FROM FA_NoticeLedger WHERE cUser_Id = 'u2' AND "
                        "cChannel = 'sms' AND cLastReason = 'no contact'"),
            1);
  const HostOutcome next = RunHost(dir_, "alert request.xml --config settings.toml --once-per-period");
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(Delivered(), std::make_pair(0L, 0L)) << "the period told by the older version";
}

}  // namespace
}  // namespace q7::test
