// `q7faalert history REQUEST`: the notice ledger of the request's account and
// year, narrowed by period and operator, as JSON lines and as a table, and
// the faults that stop it before anything is read.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "fixtures/alert_fixture.h"
#include "fixtures/host_run.h"

// The columns of a row the tests write; the receipt columns keep their defaults.
#define LEDGER_COLUMNS "(cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, sCardNum, cOutcome, iAttempts, dFirstAttempt, dLastAttempt, cLastReason)"

namespace q7::test {
namespace {

// Runs the history command against a seeded ledger. Five of the seven rows belong to account 001
// and year 2026; the other two differ from them only in year or in account, so a query that
// ignored either would show them. The rows go in unsorted, and one names the operator "gone", for
// whom no operator is added: a notice must show even when its operator is unknown.
class HistoryTest : public AlertFixture {
 protected:
  // The base set-up runs first, because the operators, the ledger rows and the files in dir_ all
  // build on it.
  void SetUp() override {
    AlertFixture::SetUp();
    AddOperator("u1", "Lee", nullptr, nullptr);
    // Two characters of three UTF-8 bytes, each two terminal columns wide, so bytes, characters
    // and columns give different counts in the table test.
    AddOperator("u2", "\xe7\x8e\x8b\xe4\xbc\x9f", nullptr, nullptr);  // 王伟
    // Two periods of 001/2026, and rows of another year and account that
    // no query of this request shows.
    SystemSql(
        "INSERT INTO FA_NoticeLedger " LEDGER_COLUMNS " VALUES "
        "('001',2026,12,'u2','mail','C1','not_sent',2,'2026-12-03T07:00:00Z','2026-12-04T07:00:00Z',"
        "'connection failed'),"
        "('001',2026,12,'u1','sms','C2','sent',1,'2026-12-03T07:00:00Z','2026-12-03T07:00:00Z',''),"
        "('001',2026,12,'u1','mail','C1','sent',1,'2026-12-03T07:00:00Z','2026-12-03T07:00:00Z',''),"
        "('001',2026,11,'u1','sms','C9','sent',1,'2026-11-03T07:00:00Z','2026-11-03T07:00:00Z',''),"
        "('001',2026,11,'gone','sms','C9','sent',1,'2026-11-03T07:00:00Z','2026-11-03T07:00:00Z',''),"
        "('001',2025,12,'u1','sms','C1','sent',1,'2025-12-03T07:00:00Z','2025-12-03T07:00:00Z',''),"
        "('002',2026,12,'u1','sms','C1','sent',1,'2026-12-03T07:00:00Z','2026-12-03T07:00:00Z','')");
    // The unnamed stream closes at the end of the statement, so the file is complete before a test
    // starts the program.
    std::ofstream(dir_ + "/settings.toml") << "[resources]\ndir = \"" << Q7_SOURCE_DIR << "/resources\"\n";
    std::ofstream(dir_ + "/request.xml") << Request({});
  }
  // Takes the arguments as separate words, so a value with blanks or quotes reaches the program as
  // one argument.
  HostOutcome History(const CommandWords& args) {
    CommandWords command = {"history"};
    command.insert(command.end(), args.begin(), args.end());
    command.insert(command.end(), {"--config", "settings.toml"});
    return RunHost(dir_, command);
  }
  // For arguments that can be split into words; a value with blanks inside needs the other
  // overload.
  HostOutcome History(const std::string& args) { return History(Words(args)); }
};

// "period operator channel card" of each JSON line.
std::vector<std::string> Notices(const std::string& jsonLines) {
  std::vector<std::string> notices;
  std::istringstream lines(jsonLines);
  for (std::string line; std::getline(lines, line);) {
    // A line that is not JSON, or a period written as a string, throws here and fails the test, so
    // the output format is checked along with the rows.
    const auto notice = nlohmann::json::parse(line);
    notices.push_back(std::to_string(notice["period"].get<int>()) + " " + notice["operator"].get<std::string>() +
                      " " + notice["channel"].get<std::string>() + " " + notice["card"].get<std::string>());
  }
  return notices;
}

TEST_F(HistoryTest, ShowsTheRequestsAccountAndYearNarrowedByPeriodAndOperator) {
  using Notices_ = std::vector<std::string>;
  // Notices are listed in the order they must be printed: by period, then operator, channel and
  // card. The last case would match more than u1 if the operator were pasted into the SQL text; no
  // rows means it was compared as a plain value.
  struct Case {
    CommandWords options;
    Notices_ notices;
  } cases[] = {
      {{}, {"11 gone sms C9", "11 u1 sms C9", "12 u1 mail C1", "12 u1 sms C2", "12 u2 mail C1"}},
      {{"--period", "12"}, {"12 u1 mail C1", "12 u1 sms C2", "12 u2 mail C1"}},
      {{"--operator", "u1"}, {"11 u1 sms C9", "12 u1 mail C1", "12 u1 sms C2"}},
      {{"--period", "11", "--operator", "u1"}, {"11 u1 sms C9"}},
      {{"--period", "10"}, {}},
      {{"--operator", "u1' OR '1'='1"}, {}},
  };
  for (const Case& c : cases) {
    CommandWords args = {"request.xml", "--json"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    const HostOutcome o = History(args);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(Notices(o.out), c.notices) << o.out;
    // Finding nothing is no failure: the exit code stays 0, but stderr must say so. When rows are
    // shown, stderr must be empty.
    EXPECT_EQ(o.err.empty(), !c.notices.empty()) << "stderr says when there is nothing: " << o.err;
  }
  // One row matches, so the whole output parses as one JSON document; a second line would make the
  // parse throw. Key order does not matter, but types do: attempts must be the number 2, not a
  // string.
  const HostOutcome o = History("request.xml --json --period 12 --operator u2");
  EXPECT_EQ(nlohmann::json::parse(o.out),
            nlohmann::json::parse(R"({"period":12,"operator":"u2","name":"王伟","channel":"mail","card":"C1",
              "outcome":"not_sent","attempts":2,"first_attempt":"2026-12-03T07:00:00Z",
              "last_attempt":"2026-12-04T07:00:00Z","reason":"connection failed"})"));
  // Without --json an empty result prints no heading either, and the message repeats the period
  // asked for.
  const HostOutcome nothing = History("request.xml --period 10");
  EXPECT_EQ(nothing.out, "");
  EXPECT_EQ(nothing.err, "q7faalert history: no notices in the ledger for account 001, year 2026, period 10\n");
}

TEST_F(HistoryTest, ARowWithANumberOutOfRangeIsStillShownAndNamed) {
  // 2147483648 is one above the largest 32-bit integer, and 'abc' is no number at all. The second
  // UPDATE also changes the rows of 2025 and of account 002, yet just two warnings are expected:
  // rows outside the query are not reported.
  SystemSql("UPDATE FA_NoticeLedger SET iAttempts = 2147483648 WHERE cUser_Id = 'u2';"
            "UPDATE FA_NoticeLedger SET iAttempts = 'abc' WHERE iPeriod = 12 AND cChannel = 'sms'");
  const HostOutcome o = History("request.xml --json --period 12");
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(Notices(o.out), (std::vector<std::string>{"12 u1 mail C1", "12 u1 sms C2", "12 u2 mail C1"}));
  // The warnings follow the order of the rows, u1 before u2, not that of the updates, and give the
  // row's full key so that it can be found.
  EXPECT_EQ(o.err,
            "q7faalert history: notice ledger row 001 2026 12 u1 sms C2: iAttempts is no whole number "
            "from -2147483648 to 2147483647; shown as 0\n"
            "q7faalert history: notice ledger row 001 2026 12 u2 mail C1: iAttempts is no whole number "
            "from -2147483648 to 2147483647; shown as 0\n");
}

// On a terminal the columns line up (a wide character takes two); off it
// they are separated by tabs. A name's control characters never reach the
// terminal.
TEST_F(HistoryTest, TableLinesUpOnATerminalAndKeepsControlsOut) {
  // Escape followed by [2J clears a terminal's screen, and a raw tab would add a column to the
  // piped table. Both must come out as a question mark, giving Lee?[2J?x.
  SystemSql("UPDATE Ua_User SET cUser_Name = 'Lee' || char(27) || '[2J' || char(9) || 'x' WHERE cUser_Id = 'u1'");
  const HostOutcome piped = History("request.xml --period 12");
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.out,
            "PERIOD\tOPERATOR\tNAME\tCHANNEL\tCARD\tOUTCOME\tATTEMPTS\tFIRST ATTEMPT\tLAST ATTEMPT\tREASON\n"
            "12\tu1\tLee?[2J?x\tmail\tC1\tsent\t1\t2026-12-03T07:00:00Z\t2026-12-03T07:00:00Z\t\n"
            "12\tu1\tLee?[2J?x\tsms\tC2\tsent\t1\t2026-12-03T07:00:00Z\t2026-12-03T07:00:00Z\t\n"
            "12\tu2\t王伟\tmail\tC1\tnot_sent\t2\t2026-12-03T07:00:00Z\t2026-12-04T07:00:00Z\tconnection failed\n");

  // The piped half has been checked by now; only the terminal half needs script.
  if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script(1) for a terminal";
  // script(1) runs it on a pseudo-terminal of its own and copies what it
  // shows. Its command is shell text, so the program's path reaches it in
  // the environment, not in the text.
  const SpawnFiles files{dir_, "/dev/null", dir_ + "/terminal.out", dir_ + "/terminal.out"};
  // With -e, script returns the program's own exit code, which the assertion below relies on; -q
  // keeps its start and end messages out of the captured text.
  const int status = SpawnAndWait(
      {"script", "-qec", "exec \"$Q7_PROGRAM\" history request.xml --operator u2 --config settings.toml",
       "/dev/null"},
      files, {"Q7_PROGRAM=" + BuildFolder() + "/q7faalert"});
  const HostOutcome terminal{status, FileText(files.out), ""};
  ASSERT_EQ(terminal.exitCode, 0) << terminal.err << terminal.out;
  std::string out = terminal.out;
  // The pseudo-terminal turns each newline into carriage return and newline.
  std::erase(out, '\r');
  // 王伟 takes four columns, as wide as NAME, so only the two-blank gap follows it. OUTCOME gets
  // three blanks: one to reach the width of not_sent, then the gap.
  EXPECT_EQ(out,
            "PERIOD  OPERATOR  NAME  CHANNEL  CARD  OUTCOME   ATTEMPTS  FIRST ATTEMPT         LAST ATTEMPT"
            "          REASON\n"
            "12      u2        王伟  mail     C1    not_sent  2         2026-12-03T07:00:00Z  "
            "2026-12-04T07:00:00Z  connection failed\n");
}

TEST_F(HistoryTest, FaultsStopItWithTheirExitCodeAndOneLine) {
  RequestParts elsewhere;
  elsewhere.connString = "Provider=SQLite;Data Source=" + dir_ + "/nowhere;";
  std::ofstream(dir_ + "/elsewhere.xml") << Request(elsewhere);
  RequestParts sqlServer;
  // The password is there so that the loop can check that no message repeats it.
  sqlServer.connString = "Provider=SQLOLEDB;Data Source=db.example.org;User ID=sa;Password=x;";
  std::ofstream(dir_ + "/sqlserver.xml") << Request(sqlServer);
  std::ofstream(dir_ + "/broken.xml") << "<alert";
  // Exit code 2 stands for a fault in the command line, 1 for one in the request or its database.
  // The periods 0 and 32768 lie just outside the accepted range.
  struct Case {
    const char* args;
    int exitCode;
    const char* message;  // the start of stderr
    const char* reason = "";  // and what it says further on
  } cases[] = {
      {"", 2, "q7faalert history: one request file"},
      {"a.xml b.xml", 2, "q7faalert history: one request file"},
      {"request.xml --period x", 2, "q7faalert history: --period must be a whole number from 1 to 32767"},
      {"request.xml --period 0", 2, "q7faalert history: --period must be"},
      {"request.xml --period 32768", 2, "q7faalert history: --period must be"},
      {"request.xml --bogus", 2, "q7faalert history: unknown option --bogus"},
      {"missing.xml", 1, "q7faalert history: error 53: File not found: missing.xml"},
      {"broken.xml", 1, "q7faalert history: error 5: the request broken.xml is not a well-formed XML document"},
      {"elsewhere.xml", 1, "q7faalert history: set-up: the account database ZKDATA_001_2026 did not open"},
      {"sqlserver.xml", 1, "q7faalert history: set-up: the account database ZKDATA_001_2026 did not open",
       "the server db.example.org is not one of [odbc] servers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const HostOutcome o = History(c.args);
    EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
    EXPECT_EQ(o.out, "");
    // Searching backwards from position 0 can match only at the start, so the message must be the
    // first thing on stderr.
    EXPECT_EQ(o.err.rfind(c.message, 0), 0u) << o.err;
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("Password=x"), std::string::npos) << "no secret is shown: " << o.err;
  }
  // A missing table is a fault with exit code 1, unlike a ledger without matching rows. It is
  // dropped last, since request.xml cannot be queried afterwards.
  SystemSql("DROP TABLE FA_NoticeLedger");
  const HostOutcome o = History("request.xml");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("has no notice ledger (table FA_NoticeLedger)"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace q7::test
