// What the program prints from rows and requests, through the real program:
// `check`'s findings, the `bad row:` and set-up lines on stderr, the
// `--dry-run` table and `history`'s table never carry a byte that a terminal
// acts on (a title, a colour, a cursor move, a reordered line).
#include <gtest/gtest.h>

#include <fstream>

#include "fixtures/alert_fixture.h"
#include "fixtures/host_run.h"

// The columns of a row the tests write; the receipt columns keep their defaults.
#define LEDGER_COLUMNS "(cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, sCardNum, cOutcome, iAttempts, dFirstAttempt, dLastAttempt, cLastReason)"

namespace q7::test {
namespace {

struct ControlClass {
  const char* what;
  std::string raw;    // as it stands in a row
  std::string shown;  // as the program prints it
};

const ControlClass kClasses[] = {
    {"C0: a title and a colour", "\x1b]2;TITLE\x07\x1b[41m", "?]2;TITLE??[41m"},
    {"C0: tab and line feed", "\t\n", "??"},
    {"DEL", "\x7f", "?"},
    {"C1: CSI", "\xc2\x9b" "41m", "?41m"},
    {"C1: NEL", "\xc2\x85", "?"},
    {"invalid UTF-8: a stray byte", "\xff", "?"},
    {"invalid UTF-8: an overlong ESC", "\xc0\x9b", "??"},
    {"invalid UTF-8: a surrogate", "\xed\xa0\x80", "???"},
    {"bidirectional override U+202E", "\xe2\x80\xae", "?"},
    {"bidirectional embedding U+202A", "\xe2\x80\xaa", "?"},
    {"bidirectional isolate U+2066", "\xe2\x81\xa6", "?"},
    {"bidirectional pop U+2069", "\xe2\x81\xa9", "?"},
};

// SQL text of `text` as a literal: raw bytes go into the rows as they are.
std::string Literal(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

class TerminalOutputTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddExpiringAsset(1, "C1", "Desk");
    std::ofstream(dir_ + "/settings.toml") << "[resources]\ndir = \"" << Q7_SOURCE_DIR << "/resources\"\n";
    RequestParts parts;
    parts.notify = "mail=\"checked\" sms=\"checked\" infocenter=\"checked\"";
    parts.communication = "<Sms server=\"file:" + dir_ + "/sms\"/>";
    std::ofstream(dir_ + "/request.xml") << Request(parts);
  }

  // u1's name and the reason of its ledger row carry `raw`, and a holder of
  // the authority without a user row is named with it.
  void AddRowsWith(const std::string& raw) {
    AddOperator("u1", "Lee" + raw + "end", "lee@example.org", "13800001234");
    SystemSql("INSERT INTO ua_holdauth VALUES ('001', 2026, " + Literal("ghost" + raw + "end") +
              ", 1, 'admin');"
              "INSERT INTO FA_NoticeLedger " LEDGER_COLUMNS " VALUES ('001', 2026, 12, 'u1', 'mail', 'C1', 'not_sent', 1,"
              "'2026-12-03T07:00:00Z', '2026-12-03T07:00:00Z', " +
              Literal("why" + raw + "end") + ")");
  }

  HostOutcome Host(const std::string& args) { return RunHost(dir_, args + " --config settings.toml"); }
};

TEST_F(TerminalOutputTest, EveryControlClassIsShownAsQuestionMarks) {
  for (const ControlClass& c : kClasses) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    AddRowsWith(c.raw);
    const auto expectShown = [&](const std::string& printed, const std::string& where, const char* stream) {
      EXPECT_NE(printed.find(where + c.shown + "end"), std::string::npos) << stream << ":\n" << printed;
      EXPECT_EQ(printed.find(c.raw), std::string::npos) << stream << ":\n" << printed;
    };

    const HostOutcome check = Host("check request.xml");
    EXPECT_EQ(check.exitCode, 4) << check.err;
    expectShown(check.out, "ua_holdauth: user ghost", "check");

    const HostOutcome dryRun = Host("alert request.xml --dry-run");
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err;
    expectShown(dryRun.out, "u1 Lee", "--dry-run");

    const HostOutcome history = Host("history request.xml");
    EXPECT_EQ(history.exitCode, 0) << history.err;
    expectShown(history.out, "\twhy", "history");

    // An operator whose row stops the run is named on stderr.
    AddOperator("bad" + c.raw + "end", "Ann", "ann@example.org", "139");
    SystemSql("UPDATE Ua_User SET localeid = NULL WHERE cUser_Name = 'Ann'");
    const HostOutcome badRow = Host("alert request.xml --dry-run --error-exit");
    EXPECT_EQ(badRow.exitCode, 3) << badRow.err;
    expectShown(badRow.err, "q7faalert: bad row: operator bad", "bad row");
  }
}

// The request's own values reach the set-up line: XML lets DEL, C1 and the
// bidirectional controls through as character references.
TEST_F(TerminalOutputTest, TheSetUpLineShowsTheRequestsControlsAsQuestionMarks) {
  RequestParts parts;
  // DEL and C1 in an account are refused before set-up (request_names.h);
  // the bidirectional controls reach it.
  parts.account = "001&#x202a;&#x2066;&#x202e;";
  std::ofstream(dir_ + "/odd.xml") << Request(parts);
  for (const char* command : {"check odd.xml", "history odd.xml"}) {
    SCOPED_TRACE(command);
    const HostOutcome o = Host(command);
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_NE(o.err.find("set-up: the account database ZKDATA_001???_2026"), std::string::npos) << o.err;
  }
  const HostOutcome run = Host("alert odd.xml --dry-run");
  EXPECT_NE(run.err.find("set-up: the account database ZKDATA_001???_2026"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("\xe2\x80\xae"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace q7::test
