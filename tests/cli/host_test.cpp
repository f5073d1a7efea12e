// The command-line program as a user runs it: output, exit codes, settings
// files, init and demo.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fixtures/alert_fixture.h"
#include "cli/database_files.h"
#include "harness/mail_reader.h"
#include "fixtures/host_run.h"

namespace q7::test {
namespace {

// What one run of the program leaves for a test to check. The fixture's Run copies these three
// values out of the HostOutcome that RunHost returns.
struct Outcome {
  int exitCode;
  std::string out, err;
};

// Reads in binary mode, so that comparisons of database files are byte for byte. A file that
// cannot be opened gives an empty string, not a failure.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary files (NAME.RANDOM.tmp) of a logs file `name` left in `folder`.
std::vector<std::string> LogsTemporaries(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  // With an error code, a folder that cannot be opened gives an empty iteration instead of an
  // exception, so the result is then an empty list.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    // The 5 stands for the dot after the name plus ".tmp", and the strict comparison demands at
    // least one character of RANDOM between them. For "logs.json" (9 characters) the plain
    // "logs.json.tmp" has 13, not more than 14, and is left out, although it passes both the
    // prefix and the suffix test. The symbolic link test plants exactly that name and relies on it
    // not being counted.
    if (file.size() > name.size() + 5 && file.starts_with(name + ".") && file.ends_with(".tmp")) {
      found.push_back(file);
    }
  }
  return found;
}

class HostTest : public AlertFixture {
 protected:
  // Runs the program with `args` (words split at blanks) and `input` on
  // stdin, with $Q7FAALERT_CONFIG set to `configVariable`.
  Outcome Run(const std::string& args, const std::string& input = "",
              const std::string& configVariable = "") {
    // The program works relative to dir_: tests pass bare names such as "request.xml" or
    // "logs.json" and look for the files in dir_ afterwards.
    const HostOutcome o = RunHost(dir_, Words(args), input, {}, configVariable);
    return {o.exitCode, o.out, o.err};
  }
  // Each call overwrites the same settings.toml, so a path returned earlier names the newest
  // settings, not the ones it was returned for.
  std::string WriteConfig(const std::string& text) {
    const std::string path = dir_ + "/settings.toml";
    // `text` follows the [resources] table, so a key in it that stands before any table header
    // becomes a resources key: "timeout_s = 5" is read as resources.timeout_s. The stream is a
    // temporary that closes at the end of the statement, so the file is complete before a run
    // reads it.
    std::ofstream(path) << "[resources]\ndir = \"" << Q7_SOURCE_DIR << "/resources\"\n" << text;
    return path;
  }
};

// A request that does not parse still ends in a result document and exit code 0, because
// --error-exit is not given. Its success is "1" even so; only the description tells of the error.
// The settings tests below use the same "<x" input and rely on this outcome being different from
// theirs.
TEST_F(HostTest, MalformedRequestOnStandardInputGetsTheParameterError) {
  const Outcome o = Run("alert -", "<x");
  EXPECT_EQ(o.exitCode, 0) << o.err;
  // The account and year attributes are present but empty, since nothing could be read from the
  // request. The description comes from the text catalog through Text, so it follows a change of
  // wording there.
  EXPECT_EQ(o.out, "<alert description=\"" + Text("Q7.CW.APAR.APARAlert.XML_Param_Err") +
                       "\" success=\"1\" account=\"\" year=\"\"/>\n");
}

TEST_F(HostTest, UsageErrorsExitWithTwoAndHelpWithZero) {
  struct Case {
    const char* args;
    const char* fault;  // the first line of stderr
  } cases[] = {
      {"", "q7faalert: no command given"},
      {"frobnicate", "q7faalert: unknown command frobnicate"},
      {"alert --bogus x", "q7faalert alert: unknown option --bogus"},
      {"alert a.xml b.xml", "q7faalert alert: one request file at most"},
      {"alert --logs", "q7faalert alert: option --logs needs a value"},
      {"alert --logs=", "q7faalert alert: option --logs needs a value"},
      {"alert --summary=yes", "q7faalert alert: option --summary takes no value"},
      {"alert --error-exit --error-exit", "q7faalert alert: option --error-exit given twice"},
      {"init", "q7faalert init: the folder DIR is missing"},
      {"init a b", "q7faalert init: one folder only"},
      {"init d --account 001", "q7faalert init: --account needs --year"},
      {"init d --year 2026", "q7faalert init: --year needs --account"},
      {"demo extra", "q7faalert demo: takes no folder"},
  };
  for (const Case& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.exitCode, 2) << c.args;
    // rfind with start 0 can match only at the beginning, so this is a prefix test that does not
    // search the rest of stderr.
    EXPECT_EQ(o.err.rfind(c.fault, 0), 0u) << c.args << ": " << o.err;
    // The usage text must start right after the first newline. Were there no newline, lineEnd + 1
    // would wrap round to 0 and the comparison would look at the fault line itself, which does not
    // begin with "usage:", so the check still fails as it should.
    const size_t lineEnd = o.err.find('\n');
    EXPECT_EQ(o.err.compare(lineEnd + 1, 6, "usage:"), 0) << "one line, then the usage: " << o.err;
  }
  const Outcome help = Run("--help");
  EXPECT_EQ(help.exitCode, 0);
  // A sample of what the help must document; the last entry looks for the row of exit code 3 in
  // the exit code list by its spacing, so a new layout of that list needs a change here.
  for (const char* documented : {"alert [FILE|-]", "--logs FILE", "--summary", "--error-exit",
                                 "--version", "exit codes:", "  3  "}) {
    EXPECT_NE(help.out.find(documented), std::string::npos) << documented;
  }
  EXPECT_EQ(Run("alert --help").exitCode, 0);
  const Outcome version = Run("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("q7faalert ") + Q7_VERSION + "\n");
}

// With usable settings the input "<x" gives exit code 0 and a result document, so exit code 1 here
// shows that the settings fault ended the run and not the malformed request.
TEST_F(HostTest, SettingsFileFaultsAreNamedAndUnknownKeysReported) {
  Outcome o = Run("alert --config " + dir_ + "/missing.toml -", "<x");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("missing.toml"), std::string::npos) << o.err;
  EXPECT_TRUE(o.out.empty());

  // The table header is never closed, so this is a syntax error in the TOML itself, unlike the
  // next case, which parses but holds a value of the wrong type.
  std::ofstream(dir_ + "/bad.toml") << "[login\nuser = ";
  o = Run("alert --config " + dir_ + "/bad.toml -", "<x");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("bad.toml"), std::string::npos) << o.err;

  // A number where a text belongs: the message must give the dotted name, section and key, so that
  // the user can find the line.
  o = Run("alert --config " + WriteConfig("[login]\nuser = 5\n") + " -", "<x");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("login.user"), std::string::npos) << o.err;

}

// The service runs as its own user: the message names the reason and that
// user, who needs the permission, not the administrator who tried.
TEST_F(HostTest, AnUnreadableSettingsFileNamesTheReasonAndTheUser) {
  // Only root may switch to another user id, and setpriv does the switching. The test for root
  // comes first, so the shell is not started when the answer is already no.
  if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0) {
    GTEST_SKIP() << "needs root and setpriv to run the program as another user";
  }
  const std::string path = WriteConfig("");
  // Read and write for the owner alone. The owner is root here, so user id 65534 is refused by the
  // file itself.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The folder is opened to everyone so that the other user can reach the file. Otherwise the
  // refusal could come from the folder, and the test would not show what it is meant to.
  std::filesystem::permissions(dir_, std::filesystem::perms::all);
  const HostOutcome o = RunHost(dir_, "alert --config " + path + " -", "<x",
                                "setpriv --reuid=65534 --regid=65534 --clear-groups ");
  EXPECT_EQ(o.exitCode, 1);
  // The whole of stderr is compared, so nothing may follow the line. The name "nobody" is looked
  // up from user id 65534, so the test expects the machine's user database to have that entry.
  EXPECT_EQ(o.err, "q7faalert: error 5: settings file " + path +
                       ": cannot be read: Permission denied (as user nobody)\n");
}

TEST_F(HostTest, UnknownSettingsStopTheRunNamingEachWithTheNearestKnownName) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;  // the one line on stderr, after "settings file PATH: "
  } cases[] = {
      {"a mistyped section", "[mial]\nfrom = \"a@b\"\nmaildir = \"x\"\n",
       "unknown setting mial (did you mean mail?)"},
      {"a mistyped key", "[sms]\ngatways = [\"http://localhost/\"]\n",
       "unknown setting sms.gatways (did you mean sms.gateways?)"},
      {"a secret under a mistyped key", "[login]\npasword = \"secret-typo\"\n",
       "unknown setting login.pasword (did you mean login.password?)"},
      {"nothing near", "timeout_s = 5\n",
       "unknown setting resources.timeout_s (known: resources.default_locale, resources.dir)"},
      {"several at once", "[mail]\nfrm = \"a@b\"\n[smss]\nx = 1\n",
       "unknown settings mail.frm (did you mean mail.from?), smss (did you mean sms?)"},
  };
  // Every case must stop the run before the request is looked at: the output is empty, whereas
  // "<x" with good settings would print a result document.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteConfig(c.text);
    const Outcome o = Run("alert --config " + path + " -", "<x");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out, "");
    // Only the beginning of the line is fixed by this check; the next one makes sure that several
    // unknown names still share a single line.
    EXPECT_EQ(o.err.rfind("q7faalert: error 5: settings file " + path + ": " + c.message, 0), 0u)
        << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    // The third case puts a password under a mistyped key. The message may name the key but must
    // not repeat its value; for the other cases the check holds trivially.
    EXPECT_EQ(o.err.find("secret-typo"), std::string::npos) << "a value is never shown";
  }
}

// The plain successful run: the result goes to stdout and the three log texts go to the JSON file.
// The operator has neither a mail address nor a mobile number, and only the message text gets an
// entry.
TEST_F(HostTest, AlertWritesTheResultAndTheLogs) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  AddExpiringAsset(1, "C1", "Desk");
  std::ofstream(dir_ + "/request.xml") << Request({});
  const Outcome o = Run("alert request.xml --logs logs.json --config " + WriteConfig(""));
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(Attribute(o.out, "success"), "1") << o.out;
  auto logs = nlohmann::json::parse(ReadFile(dir_ + "/logs.json"));
  // An item is a resource id in braces, then the operator's name, then two blanks. The test with
  // the forged name further down builds a name in this same shape.
  EXPECT_EQ(logs["sInfoString"], "{resid:Q7.nb.nbalert.clssendmsg.00005}Lee  ");
  EXPECT_EQ(logs["SmsString"], "");
  EXPECT_EQ(logs["MailString"], "");
  EXPECT_TRUE(LogsTemporaries(dir_, "logs.json").empty());
}

// Whatever waits beside the logs file, even a symbolic link under the name a
// temporary file once had, is not written through: the temporary file is
// always made new.
TEST_F(HostTest, LogsFileIsWrittenThroughANewTemporaryFileOnly) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  AddExpiringAsset(1, "C1", "Desk");
  std::ofstream(dir_ + "/request.xml") << Request({});
  // Both links planted below point to this file, so any write that follows a link would change its
  // text.
  std::ofstream(dir_ + "/victim") << "untouched";
  // The first link sits on a predictable temporary name, the second on the logs file's own name.
  // Together they cover a write through the temporary file and a write through the final name.
  std::filesystem::create_symlink(dir_ + "/victim", dir_ + "/logs.json.tmp");
  std::filesystem::create_symlink(dir_ + "/victim", dir_ + "/old.json");
  const std::string config = " --config " + WriteConfig("");
  for (const char* logs : {"logs.json", "old.json"}) {
    SCOPED_TRACE(logs);
    const Outcome o = Run(std::string("alert request.xml --logs ") + logs + config);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(ReadFile(dir_ + "/victim"), "untouched");
    // This matters for old.json, which starts as a link: the finished file has to take the link's
    // place, not be written to where it points. For logs.json no link was there to begin with.
    EXPECT_FALSE(std::filesystem::is_symlink(dir_ + "/" + logs)) << "the link is replaced";
    EXPECT_NE(ReadFile(dir_ + "/" + logs).find("sInfoString"), std::string::npos);
    // The planted logs.json.tmp does not count here, because LogsTemporaries asks for a random
    // part between the name and ".tmp".
    EXPECT_EQ(LogsTemporaries(dir_, logs), std::vector<std::string>{}) << "none left";
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/logs.json.tmp")) << "nothing done to it";
}

TEST_F(HostTest, InitNeverOverwritesAndRefusesNamesThatAreNotPlain) {
  const std::string config = " --config " + WriteConfig("");
  EXPECT_EQ(Run("init fresh --account 002 --year 2027" + config).exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/fresh/ZKSystem.db"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/fresh/ZKDATA_002_2027.db"));
  // The bytes are kept before the two refused runs, so that the comparison after them shows the
  // system database was not rewritten, not even with equal-looking contents.
  const std::string before = ReadFile(dir_ + "/fresh/ZKSystem.db");
  const Outcome again = Run("init fresh" + config);
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("exists"), std::string::npos) << again.err;
  // Naming an account that is already there is refused like a bare init. The last line of the test
  // shows the contrast: the same folder with a new account is accepted.
  EXPECT_EQ(Run("init fresh --account 002 --year 2027" + config).exitCode, 1);
  EXPECT_EQ(ReadFile(dir_ + "/fresh/ZKSystem.db"), before);
  struct Refusal {
    const char* names;
    const char* message;
  } refusals[] = {
      {"--account ../x --year 2027", "--account must be"},
      {"--account 'a;b' --year 2027", "--account must be"},
      {"--account 002 --year 20x6", "--year must be four digits"},
      {"--account 002 --year 27", "--year must be four digits"},
  };
  // A bad name is a usage error, exit code 2, while a database that exists is a failure of the
  // run, exit code 1. A script can tell the two apart by the code alone.
  for (const Refusal& r : refusals) {
    const Outcome refused = Run(std::string("init fresh ") + r.names + config);
    EXPECT_EQ(refused.exitCode, 2) << r.names;
    EXPECT_EQ(refused.err.rfind(std::string("q7faalert init: ") + r.message, 0), 0u)
        << r.names << ": " << refused.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/ZKDATA_.."));
  // Exactly two entries, ZKSystem.db and ZKDATA_002_2027.db: neither the refused names nor the
  // refused repeats left a file in the folder. The check has to come before the next line, which
  // adds a third.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ + "/fresh"),
                          std::filesystem::directory_iterator()),
            2);
  EXPECT_EQ(Run("init fresh --account 003 --year 2027" + config).exitCode, 0) << "an account is added";
}

// Account and year become part of a database name and of a connection string. The cases try both
// ways out: path parts that lead to another folder, and semicolons that add a second Data Source
// or Initial CATALOG.
TEST_F(HostTest, AccountAndYearCannotReachOutsideTheDataFolder) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  AddExpiringAsset(1, "C1", "Desk");
  std::filesystem::create_directories(dir_ + "/elsewhere");
  // A copy of the real account database waits where the path cases point. Without it they would
  // fail merely because no file is there, and the test would pass even if the names did reach
  // outside.
  std::filesystem::copy_file(AccountDatabasePath(dir_, "001", "2026"),
                             dir_ + "/elsewhere/ZKDATA_x_2026.db");
  struct Case {
    std::string account, year;
  } cases[] = {
      {"../elsewhere/ZKDATA_x", "2026"},
      {"001;Data Source=" + dir_ + "/elsewhere", "2026"},
      {"001", "2026;Initial CATALOG=ZKDATA_001_2026"},
      {dir_ + "/elsewhere/ZKDATA_x", "2026"},
  };
  for (const Case& c : cases) {
    RequestParts requestParts;
    requestParts.account = c.account;
    requestParts.year = c.year;
    const std::string result = RunAlert(Request(requestParts));
    // 3704 is the error of a connection that is closed, so the account database was not opened.
    // For the last year value this holds although the catalog it names is the real one.
    EXPECT_EQ(Attribute(result, "success"), "3704") << c.account << " " << c.year << ": " << result;
  }
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 0);
}

TEST_F(HostTest, DemoRunsTwiceOnOneFolderAndShowsThePurge) {
  const std::string config = " --config " + WriteConfig("");
  const Outcome first = Run("demo --dir demo" + config);
  ASSERT_EQ(first.exitCode, 0) << first.err << first.out;
  const Outcome second = Run("demo --dir demo" + config);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  // Picks the number after the label out of the demo's output; stol stops at the first character
  // that is not a digit. A missing label gives -1, which the check for more than 0 then reports as
  // a failure.
  auto count = [](const std::string& out) {
    const std::string label = "Messages now in UA_Message: ";
    const size_t at = out.find(label);
    return at == std::string::npos ? -1 : std::stol(out.substr(at + label.size()));
  };
  EXPECT_GT(count(first.out), 0) << first.out;
  // Both runs use one folder. If the second did not remove the messages of the first, the count
  // would grow, for example from 3 to 6, so equal counts show the purge.
  EXPECT_EQ(count(second.out), count(first.out));
  EXPECT_NE(first.out.find("success=\"1\""), std::string::npos) << first.out;
  // The preview pages hold the HTML part as the mails carry it.
  if (first.out.find("is not installed") == std::string::npos) {
    for (const char* locale : {"en-US", "zh-CN"}) {
      const std::string page = FileText(dir_ + "/demo/outbox/preview/" + locale + ".html");
      // Checking the start and the end shows that the page is the complete HTML part, with no mail
      // headers before it and no cut at the end.
      EXPECT_EQ(page.rfind("<html><head>", 0), 0u) << locale << ": " << page.substr(0, 80);
      EXPECT_TRUE(page.ends_with("</table></body></html>")) << locale;
    }
  }
}

}  // namespace
}  // namespace q7::test

namespace q7::test {
namespace {

TEST_F(HostTest, DemoDataWithEveryChannelOffAndWithAWrongPassword) {
  const std::string config = WriteConfig("");
  ASSERT_EQ(Run("demo --dir demo --config " + config).exitCode, 0);
  // One text serves as both ConnString and AppServer, as the demo keeps the system and account
  // databases in one folder. The closing semicolon is required; the set-up test below has a case
  // without it.
  const std::string server = "Provider=SQLite;Data Source=" + dir_ + "/demo;";
  // The request is written by hand to point at the demo's databases. Its Notify has no mail, sms
  // or infocenter attribute, so every channel is off and the result is success "0", which is not
  // an error.
  std::ofstream(dir_ + "/off.xml")
      << "<alert account=\"001\" year=\"2026\" ConnString=\"" << server << "\" AppServer=\""
      << server << "\"><Notify><Object all=\"checked\" filter=\"\"/></Notify></alert>";
  Outcome o = Run("alert off.xml --config " + config);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(Attribute(o.out, "success"), "0") << o.out;
  EXPECT_EQ(Attribute(o.out, "account"), "001");
  EXPECT_EQ(Attribute(o.out, "year"), "2026");

  // WriteConfig replaces the file that `config` names, so from here on the earlier settings are
  // gone. Only the password is set, and the login keeps the default user, as the stderr line
  // shows.
  o = Run("alert off.xml --config " + WriteConfig("[login]\npassword = \"not it\"\n"));
  EXPECT_EQ(o.exitCode, 0) << o.err;
  // A failed login is reported in the result document with its own error number, and the exit code
  // stays 0 without --error-exit.
  EXPECT_EQ(Attribute(o.out, "success"), "-2147220991") << o.out;
  EXPECT_EQ(Attribute(o.out, "description"),
            "Login component: not logged in (wrong user name or password)");
  // The password tried must not appear in the result document. The exact comparison of stderr on
  // the next line excludes it there as well.
  EXPECT_EQ(o.out.find("not it"), std::string::npos);
  EXPECT_EQ(o.err, "q7faalert: set-up: login user DEVOZO: wrong password\n");

  // stderr tells a wrong password from an unknown user.
  o = Run("alert off.xml --config " + WriteConfig("[login]\nuser = \"NOBODY\"\n"));
  EXPECT_EQ(o.err, "q7faalert: set-up: login user NOBODY: no such user in UA_Login\n");
}

// The result document carries the error of the first statement; stderr says
// why set-up stopped short before it.
TEST_F(HostTest, ARunThatFailsShowsWhySetUpStoppedShort) {
  const std::string config = " --config " + WriteConfig("");
  const std::string here = "Provider=SQLite;Data Source=" + dir_ + ";";
  // Each case breaks one thing in a request that otherwise works. `flag` is the error in the
  // result document: 3704 when the account database did not open, -2147220991 when the login
  // failed. `reason` is the part of stderr that says why, which the flag alone cannot.
  struct Case {
    std::string what, account, year, connString, appServer;
    std::string flag, reason;
  } cases[] = {
      {"no semicolon", "001", "2026", "Provider=SQLite;Data Source=" + dir_, here, "3704",
       "the account database ZKDATA_001_2026 did not open (ConnString does not end with \";\""},
      {"wrong folder", "001", "2026", "Provider=SQLite;Data Source=" + dir_ + "/nowhere;", here,
       "3704", "ZKDATA_001_2026 did not open: unable to open database file (" + dir_ + "/nowhere/"},
      {"wrong account", "009", "2026", here, here, "3704",
       "ZKDATA_009_2026 did not open: unable to open database file"},
      {"year without a database", "001", "2031", here, here, "3704",
       "ZKDATA_001_2031 did not open"},
      {"AppServer that is a folder", "001", "2026", here, dir_, "-2147220991",
       "login user DEVOZO at the AppServer: system database not found or not opened: "},
      {"no account", "", "2026", here, here, "3704", "the request has no account attribute"},
      {"no year", "001", "", here, here, "3704", "the request has no year attribute"},
      {"no ConnString", "001", "2026", "", here, "3704",
       "the account database ZKDATA_001_2026 did not open (the request has no ConnString attribute): "},
      {"no AppServer", "001", "2026", here, "", "-2147220991",
       "the request has no AppServer attribute, so no login took place"},
      {"account without a year in UA_AccountInfo", "001", "2026", here, here, "-2147220991",
       "login user DEVOZO: no such account or year"},
  };
  // An empty value leaves the attribute out altogether instead of writing it empty. The cases with
  // an empty field therefore test a missing attribute, as their messages say.
  auto attribute = [](const char* name, const std::string& value) {
    return value.empty() ? std::string() : std::string(" ") + name + "=\"" + value + "\"";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This case must stay last: the deleted rows are not put back, and a later case that needs a
    // login would fail for the wrong reason. The label is compared as text, so renaming it in the
    // table without changing it here would skip the deletion.
    if (c.what == "account without a year in UA_AccountInfo") SystemSql("DELETE FROM UA_AccountInfo");
    std::ofstream(dir_ + "/r.xml") << "<alert" << attribute("account", c.account)
                                   << attribute("year", c.year)
                                   << attribute("ConnString", c.connString)
                                   << attribute("AppServer", c.appServer)
                                   << "><Notify infocenter=\"checked\"/></alert>";
    const Outcome o = Run("alert r.xml" + config);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(Attribute(o.out, "success"), c.flag) << o.out;
    // Why set-up stopped (server names, paths) is for stderr, not for the
    // suite's host: a closed connection's error is ADO's fixed text.
    if (c.flag == "3704") {
      EXPECT_EQ(Attribute(o.out, "description"), "Operation is not allowed when the object is closed.");
    }
    EXPECT_EQ(o.err.rfind("q7faalert: set-up: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    // One line in all: set-up reports the first thing that went wrong and does not follow it with
    // errors that come from it.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
}

}  // namespace
}  // namespace q7::test

namespace q7::test {
namespace {

// A request on all three channels to one operator with a mobile number and an
// address, and settings under which the run delivers into the test's folder:
// what a refusal must leave unwritten, and what a summary counts.
class DeliveringHostTest : public HostTest {
 protected:
  using Sections = std::map<std::string, std::map<std::string, std::string>>;

  // GoogleTest calls only the most derived SetUp, so the base one has to be called by hand, and
  // first, before operators and assets are added. The base tests have operators without contacts;
  // u1 here has both an address and a mobile number, so each channel has something to deliver.
  void SetUp() override {
    HostTest::SetUp();
    AddOperator("u1", "Lee", "lee@example.org", "13800000000");
    AddExpiringAsset(1, "C1", "Desk");
    // The folder has to exist before a run, because the settings accept only existing folders in
    // sms.outbox_dirs. The maildir is not made here.
    std::filesystem::create_directories(dir_ + "/sms");
    RequestParts requestParts;
    requestParts.notify = "mail=\"checked\" sms=\"checked\" infocenter=\"checked\"";
    // The request names the same folder that WriteSettings lists under sms.outbox_dirs. A folder
    // that is not listed gets no SMS, as the test of exit code 4 shows.
    requestParts.communication = "<Sms server=\"file:" + dir_ + "/sms\"/>";
    std::ofstream(dir_ + "/request.xml") << Request(requestParts);
  }
  // Writes settings.toml: `root` lines first, then the delivering settings
  // with `key` of `section` set to the TOML text `value` (when given).
  std::string WriteSettings(const std::string& root = "", const std::string& section = "",
                            const std::string& key = "", const std::string& value = "") {
    // `value` and the entries here are raw TOML, so a text needs its own quotes inside the C++
    // string: "\"smtp\"" is a text, "0" a number.
    Sections sections = {
        {"resources", {{"dir", "\"" + std::string(Q7_SOURCE_DIR) + "/resources\""}}},
        {"mail", {{"maildir", "\"" + dir_ + "/maildir\""}}},
        {"sms", {{"outbox_dirs", "[\"" + dir_ + "/sms\"]"}}},
    };
    // Replaces a key that is there, adds one that is not, and makes the section when it is new. So
    // "sms", "outbox_dirs" changes the list above, while "odbc", "password" adds a table.
    if (!section.empty()) sections[section][key] = value;
    // In TOML a key after a table header belongs to that table, so top-level lines can only stand
    // before the first one.
    std::string text = root;
    for (const auto& [name, keys] : sections) {
      text += "[" + name + "]\n";
      for (const auto& [k, v] : keys) text += k + " = " + v + "\n";
    }
    const std::string path = dir_ + "/settings.toml";
    std::ofstream(path) << text;
    return path;
  }
  // Counts lines, one for each SMS in the outbox file. When the file does not exist the stream has
  // nothing to read and the count is 0, which the refusal test depends on.
  long SmsWritten() {
    std::ifstream in(dir_ + "/sms/sms.jsonl");
    return std::count(std::istreambuf_iterator<char>(in), {}, '\n');
  }
  // In a maildir, delivered messages lie in "new", one file for each. A folder that is missing
  // sets the error code and counts as no mail.
  long MailsWritten() {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir_ + "/maildir/new", ec), end;
    return ec ? 0 : std::distance(it, end);
  }
};

// Shows that these settings do deliver, one message on each channel. Without this, the zeros in
// the refusal test could merely mean that nothing would ever have been sent.
TEST_F(DeliveringHostTest, TheDeliveringSettingsSendOnEveryChannel) {
  const Outcome o = Run("alert request.xml --logs logs.json --config " + WriteSettings());
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(Attribute(o.out, "success"), "1") << o.out;
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 1);
  EXPECT_EQ(SmsWritten(), 1);
  EXPECT_EQ(MailsWritten(), 1);
  EXPECT_TRUE(LogsTemporaries(dir_, "logs.json").empty());
}

// A sender with a display name is taken as the settings load and sent with.
TEST_F(DeliveringHostTest, SenderWithADisplayNameSendsTheMail) {
  const Outcome o =
      Run("alert request.xml --config " + WriteSettings("", "mail", "from", "\"Fixed assets <fa@acme.example>\""));
  ASSERT_EQ(o.exitCode, 0) << o.err;
  ASSERT_EQ(MailsWritten(), 1) << o.err;
  // The assertion above allows only one mail, so the loop body runs once; the iteration serves to
  // find a file whose name is not known.
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/maildir/new")) {
    std::ifstream in(entry.path());
    const std::string mail((std::istreambuf_iterator<char>(in)), {});
    // The line breaks on both sides make sure that this is a whole header line. The name is
    // carried as written, without quotes, although it contains a blank.
    EXPECT_NE(mail.find("\r\nFrom: Fixed assets <fa@acme.example>\r\n"), std::string::npos) << mail;
    // The header line just before Auto-Submitted must end in the sender's own domain,
    // acme.example, although the settings give no message_id_domain.
    EXPECT_NE(mail.find("@acme.example>\r\nAuto-Submitted: auto-generated\r\n"), std::string::npos) << mail;
  }
}

// The longest subject suffix the settings take goes into the subject whole.
TEST_F(DeliveringHostTest, ASubjectSuffixOf200BytesIsTaken) {
  // Two bytes are added at a time, so the loop ends at exactly 200, the limit itself. The refusal
  // test covers the other side with 201 bytes.
  std::string suffix;
  while (suffix.size() < 200) suffix += " x";
  const Outcome o =
      Run("alert request.xml --config " + WriteSettings("", "text", "subject_suffix", "\"" + suffix + "\""));
  ASSERT_EQ(o.exitCode, 0) << o.err;
  ASSERT_EQ(MailsWritten(), 1) << o.err;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/maildir/new")) {
    std::ifstream in(entry.path());
    const std::string mail((std::istreambuf_iterator<char>(in)), {});
    // The Subject has to be decoded before the comparison, since a mail may carry it as encoded
    // words. Comparing the end shows that no byte of the suffix was cut off or lost between the
    // pieces.
    EXPECT_TRUE(DecodeEncodedWords(ParseMail(mail).One("Subject")).ends_with(suffix)) << mail;
  }
}

// Everything that can be found wrong beforehand must stop the run with exit code 1, one line on
// stderr and no result document, before a message is posted, an SMS written or a mail delivered.
// That takes in settings, libraries, the request file and the logs and metrics files.
TEST_F(DeliveringHostTest, BadSettingsAndOutputsStopTheHostBeforeAnythingIsSent) {
  std::filesystem::create_directories(dir_ + "/a-folder");
  // The folder with the line break in its name really exists, so the case that uses it is not
  // refused for a missing folder. Cut at the line break, that entry would turn into two, the
  // second being "/", a folder that exists and would be accepted.
  std::filesystem::create_directories(dir_ + "/odd\n");
  const std::string settings = " --config settings.toml";
  // List entries are numbered from 1 in the messages. In the case with four outbox folders the
  // first and the third, "/", are good, so only [2] and [4] are named. A gateway can hold a user
  // name and password, so its message gives the place and not the text.
  struct Case {
    std::string what;
    std::string section, key, value;  // one setting changed
    std::string message;              // in the one line on stderr
    // Most cases differ only in one setting and take these arguments. The cases at the end replace
    // them to break a path on the command line instead, or drop --config so that the environment
    // variable decides.
    std::string args = "request.xml" + std::string(" --config settings.toml");
    std::string root = "";            // lines before the first table
    std::string configVariable = "";
  } cases[] = {
      {"unknown transport", "mail", "transport", "\"smtpx\"", "mail.transport: expected \"maildir\" or \"smtp\""},
      {"mail timeout 0", "mail", "timeout_s", "0", "mail.timeout_s: expected an integer from 1 to 3600"},
      {"sms timeout below 0", "sms", "timeout_s", "-5", "sms.timeout_s: expected an integer"},
      {"float for an integer", "xml", "max_text_bytes", "16777e216", "xml.max_text_bytes: expected an integer"},
      {"text for an integer", "database", "busy_timeout_ms", "\"5000\"", "database.busy_timeout_ms: expected an integer"},
      {"statement timeout 0", "database", "command_timeout_s", "0", "database.command_timeout_s: expected"},
      {"memory bound 0", "database", "max_memory_mb", "0", "database.max_memory_mb: expected"},
      {"catalogs folder that is a file", "resources", "dir", "\"" + dir_ + "/request.xml\"", "resources.dir: expected an existing folder"},
      {"default locale with a slash", "resources", "default_locale", "\"../en-US\"", "resources.default_locale: expected a locale id"},
      {"gateway that is no http URL", "sms", "gateways", "[\"file:/tmp\"]", "sms.gateways[1]: expected http:// or https:// URLs"},
      {"gateway without a host", "sms", "gateways", "[\"http:///cgi-bin/sendsms\"]", "sms.gateways[1]: expected"},
      {"relative outbox folder", "sms", "outbox_dirs", "[\"sms\"]", "sms.outbox_dirs[1] \"sms\": expected absolute paths of existing folders"},
      {"outbox folder that is a file", "sms", "outbox_dirs", "[\"" + dir_ + "/request.xml\"]", "sms.outbox_dirs[1] \"" + dir_ + "/request.xml\": expected absolute"},
      {"every failing outbox folder named", "sms", "outbox_dirs", "[\"" + dir_ + "/sms\", \"" + dir_ + "/nowhere\", \"/\", \"x\"]",
       "sms.outbox_dirs[2] \"" + dir_ + "/nowhere\", sms.outbox_dirs[4] \"x\": expected absolute paths of existing folders"},
      // The library takes the list one entry a line: "/" must not sneak in.
      {"outbox folder with a line break", "sms", "outbox_dirs", "[\"" + dir_ + "/odd\\n/\"]", "sms.outbox_dirs[1]: expected absolute"},
      {"gateway entries named by place only", "sms", "gateways", "[\"http://h/\", \"ftp://user:pw@h/\"]", "sms.gateways[2]: expected http://"},
      {"number for an ODBC key", "odbc", "password", "5", "odbc.password: expected a string"},
      {"empty ODBC driver", "odbc", "sqlserver_driver", "\"\"", "odbc.sqlserver_driver: expected a text"},
      {"SQL Server with no port", "odbc", "servers", "[\"db1\", \"db2,99999\"]",
       "odbc.servers[2]: expected SQL Servers as \"host\", \"host,port\" or \"host\\instance\" (not \"db2,99999\")"},
      {"SQL Server with a blank", "odbc", "servers", "[\"db 1\"]", "odbc.servers[1]: expected SQL Servers as"},
      {"SQL Server instance without a host", "odbc", "servers", "[\"\\\\inst\"]", "(not \"\\inst\")"},
      {"SQL Servers as one text", "odbc", "servers", "\"db1\"", "odbc.servers: expected an array of strings"},
      {"unknown code page", "regional", "ansi_code_page", "\"NO-SUCH-CP\"", "regional.ansi_code_page: expected a code page"},
      {"locale not installed", "regional", "locale", "\"xx_NOWHERE.UTF-8\"", "regional.locale: expected a locale installed"},
      {"smtp without a URL", "mail", "transport", "\"smtp\"", "mail.url: expected an smtp:// or smtps:// URL"},
      {"two senders", "mail", "from", "\"a@acme.example, b@acme.example\"", "mail.from: expected one mailbox"},
      {"sender name with an open quote", "mail", "from", "\"\\\"Assets <fa@acme.example>\"", "mail.from: expected one mailbox"},
      {"Message-ID domain with a blank", "mail", "message_id_domain", "\"acme example\"", "mail.message_id_domain: expected a domain"},
      {"per-operator SMS as a text", "sms", "per_operator", "\"yes\"", "sms.per_operator: expected true or false"},
      {"unknown placeholder in the subject suffix", "text", "subject_suffix", "\" {company}\"", "text.subject_suffix: expected a text"},
      {"subject suffix past 200 bytes", "text", "subject_suffix", "\"" + std::string(201, 'x') + "\"",
       "text.subject_suffix: expected a text of at most 200 bytes"},
      {"empty login user", "login", "user", "\"\"", "login.user: expected a text that is not empty"},
      {"unknown placeholder in the metrics file", "metrics", "file", "\"q7-{period}.prom\"", "metrics.file: expected a file path"},
      {"metrics file that is a folder's name", "metrics", "file", "\"metrics/\"", "metrics.file: expected a file path"},
      {"metrics file in a missing folder", "metrics", "file", "\"no/such/{account}.prom\"",
       "Cannot write metrics file no/such/001.prom: No such file or directory"},
      {"a section that is no table", "", "", "", "login: expected a table", "request.xml --config settings.toml", "login = 5\n"},
      {"settings file that is a folder", "", "", "", "settings file a-folder: is a folder", "request.xml --config a-folder"},
      {"$Q7FAALERT_CONFIG that is a folder", "", "", "", "settings file " + dir_ + "/a-folder: is a folder", "request.xml", "", dir_ + "/a-folder"},
      {"missing settings file", "", "", "", "settings file missing.toml: cannot be read: No such file or directory (as user ", "request.xml --config missing.toml"},
      {"logs file in a missing folder", "", "", "", "Cannot write logs file no/such/dir/x.json", "request.xml --logs no/such/dir/x.json" + settings},
      {"logs file that is a folder", "", "", "", "Cannot write logs file a-folder: it is a folder", "request.xml --logs a-folder" + settings},
      {"request that is a folder", "", "", "", "Request file a-folder is a folder", "a-folder --logs logs.json" + settings},
      {"missing request file", "", "", "", "File not found: nothing.xml", "nothing.xml" + settings},
      {"missing mail library", "mail", "library", "\"" + dir_ + "/no-such.so\"", "no-such.so"},
      {"missing SMS library", "sms", "library", "\"" + dir_ + "/no-such.so\"", "no-such.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for every case, so a bad value does not carry over to the next. The cases that
    // change no setting get the delivering settings, under which the run would send if it were not
    // stopped.
    WriteSettings(c.root, c.section, c.key, c.value);
    const Outcome o = Run("alert " + c.args, "", c.configVariable);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.out, "") << "no result document";
    EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 0);
    EXPECT_EQ(SmsWritten(), 0);
    EXPECT_EQ(MailsWritten(), 0);
    EXPECT_TRUE(LogsTemporaries(dir_, "a-folder").empty());
    // The case with a folder as the request also asks for a logs file. Whatever was opened for it
    // must be gone again, both the temporary file and the final name.
    EXPECT_TRUE(LogsTemporaries(dir_, "logs.json").empty()) << "a logs file opened is removed";
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/logs.json"));
  }
}

TEST_F(DeliveringHostTest, SummaryCountsWhatTheRunDid) {
  // Together with u1, who has both contacts, this gives one sent and one not sent for SMS and for
  // mail, while the message rows need no contact and are posted for both.
  AddOperator("u2", "Kim", nullptr, nullptr);  // no address, no mobile number
  const Outcome o = Run("alert request.xml --summary --config " + WriteSettings());
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(Attribute(o.out, "success"), "1");
  // With --summary a good run writes a single line to stderr, so the whole text can be parsed as
  // JSON. This is an ASSERT because parsing anything else would throw.
  ASSERT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  const auto summary = nlohmann::json::parse(o.err);
  EXPECT_EQ(summary["account"], "001");
  EXPECT_EQ(summary["year"], "2026");
  EXPECT_EQ(summary["success"], "1");
  // Items are counted by resource id, without the operators' names. Here both operators share one
  // id, while SMS and mail have one id for each of the two outcomes.
  EXPECT_EQ(summary["items"]["sInfoString"],
            nlohmann::json({{"Q7.nb.nbalert.clssendmsg.00005", 2}}));
  EXPECT_EQ(summary["items"]["SmsString"],
            nlohmann::json({{"Q7.nb.nbalert.clssendmsg.00007", 1},
                            {"Q7.nb.nbalert.clssendmsg.00002", 1}}));
  EXPECT_EQ(summary["items"]["MailString"],
            nlohmann::json({{"Q7.nb.nbalert.clssendmsg.00009", 1},
                            {"Q7.nb.nbalert.clssendmsg.00003", 1}}));
  EXPECT_EQ(summary["rows"], nlohmann::json({{"posted", 2}, {"not_posted", 0}}));
  EXPECT_EQ(summary["sms"], nlohmann::json({{"sent", 1}, {"not_sent", 1}}));
  EXPECT_EQ(summary["mail"], nlohmann::json({{"sent", 1}, {"not_sent", 1}}));
  // Only the type is checked, as the time differs from run to run.
  EXPECT_TRUE(summary["duration_ms"].is_number_integer());
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 2);
}

TEST_F(DeliveringHostTest, SummaryCountsAreNotForgedByANameThatLooksLikeAnItem) {
  // The name imitates two log items, with the two blanks that separate real ones. If the summary
  // were counted by searching the finished text, MailString would show 00009 twice instead of
  // once; the expected counts are the same as for the plain name in the test above.
  AddOperator("u2", "  {resid:Q7.nb.nbalert.clssendmsg.00009}x  {resid:Q7.nb.nbalert.clssendmsg.00007}",
              nullptr, nullptr);
  const Outcome o = Run("alert request.xml --summary --config " + WriteSettings());
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const auto summary = nlohmann::json::parse(o.err);
  EXPECT_EQ(summary["sms"], nlohmann::json({{"sent", 1}, {"not_sent", 1}}));
  EXPECT_EQ(summary["mail"], nlohmann::json({{"sent", 1}, {"not_sent", 1}}));
  EXPECT_EQ(summary["items"]["MailString"],
            nlohmann::json({{"Q7.nb.nbalert.clssendmsg.00009", 1},
                            {"Q7.nb.nbalert.clssendmsg.00003", 1}}));
  // The second operator has no contact, so the mail and SMS not sent to them are not counted as
  // undelivered.
  EXPECT_EQ(summary["undelivered"], 0);
}

// Exit code 4 needs both --error-exit and an operator who has the contact but was not reached.
// With unlisted.xml that is u1 alone: u2 has no mobile number, so undelivered is 1 and not 2. The
// success flag stays "1" in every case, so the caller cannot learn of this from the flag.
TEST_F(DeliveringHostTest, ErrorExitGivesFourWhenAnOperatorWithTheContactWasNotReached) {
  AddOperator("u2", "Kim", nullptr, nullptr);  // no contact: no failure of the run
  RequestParts unlisted;  // an SMS outbox outside [sms] outbox_dirs: nothing is sent
  unlisted.notify = "mail=\"\" sms=\"checked\" infocenter=\"\"";
  unlisted.communication = "<Sms server=\"file:" + dir_ + "/elsewhere\"/>";
  std::ofstream(dir_ + "/unlisted.xml") << Request(unlisted);
  // Malformed XML also gives success "1", yet with --error-exit it ends with 3: the code follows
  // the error in the result and not the flag.
  std::ofstream(dir_ + "/malformed.xml") << "<alert account=\"001\"";
  const std::string settings = " --config " + WriteSettings();
  struct Case {
    std::string args;
    int exitCode;
    std::string flag;
    long undelivered;  // in the summary
  } cases[] = {
      {"request.xml --summary --error-exit", 0, "1", 0},
      {"unlisted.xml --summary --error-exit", 4, "1", 1},
      {"unlisted.xml --summary", 0, "1", 1},
      {"malformed.xml --summary --error-exit", 3, "1", 0},
      {"malformed.xml", 0, "1", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome o = Run("alert " + c.args + settings);
    EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
    EXPECT_EQ(Attribute(o.out, "success"), c.flag) << o.out;
    // The value -1 marks a case without --summary, where stderr has no JSON to read.
    if (c.undelivered >= 0) {
      // Takes the last line of stderr. The search starts before the final newline and finds the
      // one that ends the line before: in "a\nb\n" it finds position 1, so the text from 2 on,
      // "b\n", is taken. With a single line nothing is found, npos + 1 becomes 0 and the whole
      // text is used.
      const std::string last = o.err.substr(o.err.rfind('\n', o.err.size() - 2) + 1);
      EXPECT_EQ(nlohmann::json::parse(last)["undelivered"], c.undelivered) << o.err;
    }
  }
}

// Rows are checked before any of them is acted on. Operator u1 is in order and could be served on
// every channel, but gets nothing because two other rows are bad.
TEST_F(DeliveringHostTest, ABadRowStopsTheRunBeforeAnythingAndStderrListsEveryOne) {
  AddOperator("u2", "Kim", "kim@example.org", "139");
  AddOperator("u3", "Ann", "ann@example.org", "137");
  SystemSql("UPDATE Ua_User SET localeid = NULL WHERE cUser_id IN ('u2', 'u3')");
  // An old message for the same account and year, as tab-separated parameters, gives a purge
  // something to remove. It is the one row that must be left at the end.
  SystemSql("INSERT INTO UA_Message (nMsgType, cReceiver, cParam) VALUES (312058, 'old', "
            "'T' || char(9) || 'a:001' || char(9) || 'y:2026')");
  const Outcome o = Run("alert request.xml --error-exit --config " + WriteSettings());
  EXPECT_EQ(o.exitCode, 3);
  EXPECT_EQ(Attribute(o.out, "success"), "94");
  // The result document has room for one error and names the first bad operator, u2. stderr has a
  // line for each, so that u2 and u3 can both be corrected before the next run.
  EXPECT_EQ(Attribute(o.out, "description"), "Invalid use of Null: localeid of operator u2");
  EXPECT_EQ(o.err, "q7faalert: bad row: operator u2: localeid is Null\n"
                   "q7faalert: bad row: operator u3: localeid is Null\n");
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 1) << "nothing purged or posted";
  EXPECT_EQ(SmsWritten(), 0);
  EXPECT_EQ(MailsWritten(), 0);
}

TEST_F(DeliveringHostTest, ErrorExitGivesThreeOnlyForAResultThatCarriesAnError) {
  const std::string settings = " --config " + WriteSettings();
  RequestParts failing;
  // The folder does not exist, so the account database does not open and the result carries 3704.
  failing.connString = "Provider=SQLite;Data Source=" + dir_ + "/nowhere;";
  std::ofstream(dir_ + "/failing.xml") << Request(failing);
  // The counterpart to the failing request: its flag "0" means that nothing was sent, not that
  // something went wrong, so --error-exit still gives 0.
  RequestParts quiet;  // no channel on and nothing to tell
  quiet.notify = "mail=\"\" sms=\"\" infocenter=\"\"";
  std::ofstream(dir_ + "/quiet.xml") << Request(quiet);
  struct Case {
    std::string args;
    int exitCode;
    std::string flag;
  } cases[] = {
      {"failing.xml --error-exit", 3, "3704"},
      {"failing.xml", 0, "3704"},
      {"failing.xml --summary --error-exit", 3, "3704"},
      {"quiet.xml --error-exit", 0, "0"},
      {"request.xml --error-exit", 0, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome o = Run("alert " + c.args + settings);
    EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
    // The result document is written whatever the exit code, so a caller that sees 3 can still
    // read the error from stdout.
    EXPECT_EQ(Attribute(o.out, "success"), c.flag) << "the result is printed first: " << o.out;
    if (c.args.find("--summary") != std::string::npos) {
      // The failing request also puts a set-up line on stderr, so only the last line is the
      // summary. Its success must repeat the flag of the result document, here 3704.
      const std::string last = o.err.substr(o.err.rfind('\n', o.err.size() - 2) + 1);
      EXPECT_EQ(nlohmann::json::parse(last)["success"], c.flag) << o.err;
    }
  }
}

}  // namespace
}  // namespace q7::test
