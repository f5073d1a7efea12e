// The command-line program as a user runs it: output, exit codes, settings
// files, init and demo.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "alert_fixture.h"
#include "host/database_files.h"

namespace q7::test {
namespace {

// Starts the built program through the shell, as a user would, and checks its exit code, both
// output streams and the files it leaves. Run puts the input and the captured streams in files
// under dir_ and copies their text into an Outcome, so a later run can overwrite those files
// without changing an earlier result. WriteConfig makes the settings file whose path the tests
// hand over with --config. The account and year test is the exception: it calls the fixture's
// RunAlert and starts no program.
struct Outcome {
  int exitCode;
  std::string out, err;
};

// A file that cannot be opened reads as "", so an empty result does not prove that the file
// exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class HostTest : public AlertFixture {
 protected:
  // Runs the program with `args` (shell words) and `input` on stdin.
  Outcome Run(const std::string& args, const std::string& input = "") {
    const std::string in = dir_ + "/stdin", out = dir_ + "/stdout", err = dir_ + "/stderr";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell opens it as stdin.
    std::ofstream(in, std::ios::binary) << input;
    // The cd lets relative names such as request.xml or logs.json land in dir_. The empty
    // Q7FAALERT_CONFIG hides any value set in the tester's own environment. The shell splits args
    // itself, so a caller must not pass a word with blanks or shell characters unquoted, and the
    // redirections are opened after the cd, so dir_ has to be absolute.
    const std::string command = "cd " + dir_ + " && Q7FAALERT_CONFIG= " + std::string(Q7_BUILD_DIR) +
                                "/q7faalert " + args + " <" + in + " >" + out + " 2>" + err;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code: on Linux an exit with 2 comes back as
    // 512 and has to be unpacked. A shell that did not exit normally gives -1, which matches no
    // expected code.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
  }
  // The file name is fixed, so a second call replaces the settings of the first, even for a path
  // string kept from before. `text` follows the [resources] table and must open with its own table
  // header, or its keys would count as resources keys.
  std::string WriteConfig(const std::string& text) {
    const std::string path = dir_ + "/settings.toml";
    std::ofstream(path) << "[resources]\ndir = \"" << Q7_SOURCE_DIR << "/resources\"\n" << text;
    return path;
  }
};

TEST_F(HostTest, MalformedRequestOnStandardInputGetsTheParameterError) {
  // The text is not well-formed XML, yet the exit code is 0: the fault is reported in the answer
  // on stdout, with account and year left empty.
  const Outcome o = Run("alert -", "<x");
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.out, "<alert description=\"" + Text("Q7.CW.APAR.APARAlert.XML_Param_Err") +
                       "\" success=\"1\" account=\"\" year=\"\"/>\n");
}

TEST_F(HostTest, UsageErrorsExitWithTwoAndHelpWithZero) {
  // Each entry breaks one rule of the command line: no command, an unknown command, an unknown
  // option, two request files, --logs without its value, init with no folder or with two,
  // --account without --year, and a stray word after demo.
  for (const char* args : {"", "frobnicate", "alert --bogus x", "alert a.xml b.xml", "alert --logs",
                           "init", "init a b", "init d --account 001", "demo extra"}) {
    EXPECT_EQ(Run(args).exitCode, 2) << args;
  }
  const Outcome help = Run("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("alert [FILE|-]"), std::string::npos);
  EXPECT_EQ(Run("alert --help").exitCode, 0);
}

TEST_F(HostTest, SettingsFileFaultsAreNamedAndUnknownKeysReported) {
  // The first three faults stop the program with 1: a file that is not there, one that does not
  // parse, and a value of the wrong type. The message names the file, or for the wrong type the
  // key, so that a user can find the place.
  Outcome o = Run("alert --config " + dir_ + "/missing.toml -", "<x");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("missing.toml"), std::string::npos) << o.err;
  EXPECT_TRUE(o.out.empty());

  std::ofstream(dir_ + "/bad.toml") << "[login\nuser = ";
  o = Run("alert --config " + dir_ + "/bad.toml -", "<x");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("bad.toml"), std::string::npos) << o.err;

  o = Run("alert --config " + WriteConfig("[login]\nuser = 5\n") + " -", "<x");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("login.user"), std::string::npos) << o.err;

  // An unknown key is only reported and the run goes on. Its value stays out of the message
  // because a misspelt password key still holds a password.
  o = Run("alert --config " + WriteConfig("[login]\npasword = \"secret-typo\"\n") + " -", "<x");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_NE(o.err.find("login.pasword"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("secret-typo"), std::string::npos) << "a value is never shown";
}

TEST_F(HostTest, AlertWritesTheResultAndTheLogs) {
  // The operator has neither mail address nor mobile number, which is why SmsString and MailString
  // are expected to be empty below while sInfoString carries the name.
  AddOperator("u1", "Lee", nullptr, nullptr);
  AddExpiringAsset(1, "C1", "Desk");
  std::ofstream(dir_ + "/request.xml") << Request({});
  const Outcome o = Run("alert request.xml --logs logs.json --config " + WriteConfig(""));
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(Attribute(o.out, "success"), "1") << o.out;
  auto logs = nlohmann::json::parse(ReadFile(dir_ + "/logs.json"));
  EXPECT_EQ(logs["sInfoString"], "{resid:Q7.nb.nbalert.clssendmsg.00005}Lee  ");
  EXPECT_EQ(logs["SmsString"], "");
  EXPECT_EQ(logs["MailString"], "");
}

TEST_F(HostTest, InitNeverOverwritesAndRefusesNamesThatAreNotPlain) {
  const std::string config = " --config " + WriteConfig("");
  EXPECT_EQ(Run("init fresh --account 002 --year 2027" + config).exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/fresh/ZKSystem.db"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/fresh/ZKDATA_002_2027.db"));
  // The whole file is kept so that the comparison after the two refused runs catches any changed
  // byte, not just a missing file.
  const std::string before = ReadFile(dir_ + "/fresh/ZKSystem.db");
  const Outcome again = Run("init fresh" + config);
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("exists"), std::string::npos) << again.err;
  EXPECT_EQ(Run("init fresh --account 002 --year 2027" + config).exitCode, 1);
  EXPECT_EQ(ReadFile(dir_ + "/fresh/ZKSystem.db"), before);
  EXPECT_EQ(Run("init fresh --account ../x --year 2027" + config).exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/ZKDATA_.."));
  // The folder and its system database exist already, but ZKDATA_003_2027.db does not, so this run
  // succeeds where repeating account 002 failed.
  EXPECT_EQ(Run("init fresh --account 003 --year 2027" + config).exitCode, 0) << "an account is added";
}

TEST_F(HostTest, AccountAndYearCannotReachOutsideTheDataFolder) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  AddExpiringAsset(1, "C1", "Desk");
  // A real account database is placed where the paths below point. Without it a run could fail
  // merely because nothing was there to open, and the test would prove nothing.
  std::filesystem::create_directories(dir_ + "/elsewhere");
  std::filesystem::copy_file(AccountDatabasePath(dir_, "001", "2026"),
                             dir_ + "/elsewhere/ZKDATA_x_2026.db");
  // The values try a relative path, a second Data Source slipped in through the account, a second
  // Initial CATALOG slipped in through the year, and a full path.
  struct Case {
    std::string account, year;
  } cases[] = {
      {"../elsewhere/ZKDATA_x", "2026"},
      {"001;Data Source=" + dir_ + "/elsewhere", "2026"},
      {"001", "2026;Initial CATALOG=ZKDATA_001_2026"},
      {dir_ + "/elsewhere/ZKDATA_x", "2026"},
  };
  for (const Case& c : cases) {
    RequestSpec spec;
    spec.account = c.account;
    spec.year = c.year;
    const std::string result = RunAlert(Request(spec));
    EXPECT_EQ(Attribute(result, "success"), "3704") << c.account << " " << c.year << ": " << result;
  }
  // Counted once after the loop, so a message posted by any of the four runs fails the test.
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 0);
}

TEST_F(HostTest, DemoRunsTwiceOnOneFolderAndShowsThePurge) {
  const std::string config = " --config " + WriteConfig("");
  const Outcome first = Run("demo --dir demo" + config);
  ASSERT_EQ(first.exitCode, 0) << first.err << first.out;
  const Outcome second = Run("demo --dir demo" + config);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  // Reads the number printed after the label; stol stops at the first character that is no digit.
  // A missing label gives -1, which the check for more than 0 turns into a failure.
  auto count = [](const std::string& out) {
    const std::string label = "Messages now in UA_Message: ";
    const size_t at = out.find(label);
    return at == std::string::npos ? -1 : std::stol(out.substr(at + label.size()));
  };
  EXPECT_GT(count(first.out), 0) << first.out;
  // Equal counts show that rows do not pile up from run to run: if a run posted 3 and nothing were
  // removed, the second would report 6.
  EXPECT_EQ(count(second.out), count(first.out));
  EXPECT_NE(first.out.find("success=\"1\""), std::string::npos) << first.out;
}

}  // namespace
}  // namespace q7::test

namespace q7::test {
namespace {

TEST_F(HostTest, DemoDataWithEveryChannelOffAndWithAWrongPassword) {
  const std::string config = WriteConfig("");
  // Run only for the databases it leaves in dir_/demo, which the request below names as both
  // ConnString and AppServer.
  ASSERT_EQ(Run("demo --dir demo --config " + config).exitCode, 0);
  const std::string server = "Provider=SQLite;Data Source=" + dir_ + "/demo;";
  std::ofstream(dir_ + "/off.xml")
      << "<alert account=\"001\" year=\"2026\" ConnString=\"" << server << "\" AppServer=\""
      << server << "\"><Notify><Object all=\"checked\" filter=\"\"/></Notify></alert>";
  // Notify carries no mail, sms or infocenter attribute, so no channel is on and success is 0,
  // while account and year are still echoed.
  Outcome o = Run("alert off.xml --config " + config);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(Attribute(o.out, "success"), "0") << o.out;
  EXPECT_EQ(Attribute(o.out, "account"), "001");
  EXPECT_EQ(Attribute(o.out, "year"), "2026");

  // The same request with a password that does not fit: the failure shows in the answer's success
  // value, not in the exit code, and the password itself must not appear on stdout.
  o = Run("alert off.xml --config " + WriteConfig("[login]\npassword = \"not it\"\n"));
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(Attribute(o.out, "success"), "-2147220991") << o.out;
  EXPECT_EQ(o.out.find("not it"), std::string::npos);
}

}  // namespace
}  // namespace q7::test
