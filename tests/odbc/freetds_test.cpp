// SQL Server through FreeTDS, as far as this machine can show it without a
// server: a connection to a loopback port where nothing listens.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "fixtures/alert_fixture.h"
#include "fixtures/host_run.h"
#include "database/caught_error.h"
#include "harness/build_folder.h"
#include "harness/loopback_ports.h"
#include "harness/spawn.h"
#include "harness/watchdog.h"
#include "hosting/host_env.h"
#include "odbc/loopback_listener.h"
#include "odbc/odbc_test_config.h"
#include "platform/database/connection.h"
#include "platform/database/database_errors.h"

namespace q7::test {
namespace {

// The semicolon forces SqlServerText to quote the value. The tests search for "S3cret", the part
// before it, so a password cut at the semicolon would be noticed too.
constexpr char kPassword[] = "S3cret;pw";

class FreeTdsTest : public AlertFixture {
 protected:
  void SetUp() override {
    if (!OdbcTestConfig::DriversInstalled()) GTEST_SKIP() << "the ODBC drivers are not installed";
    OdbcTestConfig::Fresh();
    // No SQL Server is there: the port is held refused, so no other suite's
    // listener can take it while the test runs.
    ASSERT_TRUE(no_server_.Hold());
    server_ = "127.0.0.1," + std::to_string(no_server_.port());
    settings_.odbc.servers = {server_};
    AlertFixture::SetUp();
  }
  std::string SqlServerText() const {
    return "Provider=SQLOLEDB;Data Source=" + server_ + ";User ID=sa;Password='" + kPassword +
           "';Connect Timeout=5;";
  }
  ClosedLoopbackPort no_server_;
  std::string server_;
};

TEST_F(FreeTdsTest, OpenFailsNamingTheServerAndNeverThePassword) {
  Connection cn(settings_);
  // The keyword is in mixed case on purpose: the description can name the database only if it was
  // recognised all the same.
  cn.SetConnectionString(SqlServerText() + "Initial CATALOG=ZKDATA_001_2026");
  const Error e = CaughtError([&] { cn.Open(); });
  EXPECT_EQ(e.number(), errnum::kDbGeneral);
  EXPECT_NE(e.description().find("server " + server_ + ", database ZKDATA_001_2026"),
            std::string::npos) << e.description();
  // The driver's name in the description shows that the attempt got as far as FreeTDS.
  EXPECT_NE(e.description().find("FreeTDS"), std::string::npos) << e.description();
  EXPECT_EQ(e.description().find("S3cret"), std::string::npos) << e.description();
  EXPECT_EQ(cn.State(), kStateClosed);
}

TEST_F(FreeTdsTest, RunOnAServerThatDoesNotAnswerFailsAtTheFirstStatement) {
  RequestParts requestParts;
  requestParts.connString = SqlServerText();
  const std::string result = RunAlert(Request(requestParts));
  // 3704 is ADO's error for using a closed object: the run goes on past the failed open and ends
  // at its first statement. The result still names the account.
  EXPECT_EQ(Attribute(result, "success"), "3704") << result;
  EXPECT_EQ(Attribute(result, "account"), "001");
  EXPECT_EQ(result.find("S3cret"), std::string::npos) << result;
}

// A listed server that accepts the connection and never answers the login
// holds the run no longer than the login timeout: Connect Timeout=0 is not
// "for ever", and [delivery] max_run_s bounds a longer one.
TEST_F(FreeTdsTest, AStalledLoginEndsTheRun) {
  LoopbackListener listener;
  const std::string at = "127.0.0.1," + std::to_string(listener.port());
  settings_.odbc.servers = {at};
  struct Case {
    const char* what;
    std::string timeout;
    int maxRunS;
  };
  for (const Case& c : {Case{"Connect Timeout=0", "0", 3600}, Case{"max_run_s below it", "60", 1}}) {
    SCOPED_TRACE(c.what);
    settings_.delivery.max_run_s = c.maxRunS;
    env_ = MakeHostEnv(settings_);
    const size_t before = listener.connections();
    RequestParts requestParts;
    requestParts.connString = "Provider=SQLOLEDB;Data Source=" + at + ";User ID=sa;Connect Timeout=" + c.timeout + ";";
    const Watchdog guard(std::chrono::seconds(50), std::string("the stalled login, ") + c.what);
    const std::string result = RunAlert(Request(requestParts));
    EXPECT_EQ(Attribute(result, "success"), "3704") << result;
    EXPECT_GT(listener.connections(), before) << "the login reached the listener";
  }
}

// SIGTERM to the program while it waits for a listed server that accepted
// the login and never answers: the run ends with the interrupt (error 18,
// exit 143) and posts nothing. Connect Timeout=60 lies beyond what the run
// can wait for here: a run that waited for the login to time out would answer
// 3704.
TEST_F(FreeTdsTest, ASigtermEndsAStalledLogin) {
  LoopbackListener listener;
  const std::string at = "127.0.0.1," + std::to_string(listener.port());
  std::ofstream(dir_ + "/settings.toml") << "[odbc]\nservers = [\"" << at << "\"]\n[resources]\ndir = \""
                                         << Q7_SOURCE_DIR << "/resources\"\n";
  RequestParts requestParts;
  requestParts.connString = "Provider=SQLOLEDB;Data Source=" + at + ";User ID=sa;Connect Timeout=60;";
  std::ofstream(dir_ + "/request.xml") << Request(requestParts);
  const Watchdog guard(std::chrono::seconds(180), "the stopped login");
  const SpawnFiles files{dir_, "/dev/null", dir_ + "/out", dir_ + "/err"};
  const pid_t pid = Spawn({BuildFolder() + "/q7faalert", "alert", "request.xml", "--config", "settings.toml"},
                          files);
  ASSERT_GT(pid, 0);
  // The login is under way once its connection has reached the listener.
  while (listener.connections() == 0) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) FAIL() << "the run ended first: " << FileText(files.err);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 128 + SIGTERM) << FileText(files.err);
  const std::string result = FileText(files.out);
  EXPECT_EQ(Attribute(result, "success"), "18") << result;
  EXPECT_EQ(Attribute(result, "description"), "User interrupt occurred");
  EXPECT_EQ(Attribute(result, "account"), "001");
  EXPECT_EQ(SystemCount("SELECT COUNT(*) FROM UA_Message"), 0);
}

size_t ThreadsOfThisProcess() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

// A stop ends the wait of an open in the process, as an in-process host
// meets it: the connection stays closed, and the login left on its own thread
// frees what it holds once the server goes away.
TEST_F(FreeTdsTest, AStopEndsTheWaitForALoginAndLeavesNothingBehind) {
  const Watchdog guard(std::chrono::seconds(120), "the stopped open");
  const size_t threads = ThreadsOfThisProcess();
  {
    LoopbackListener listener;
    const std::string at = "127.0.0.1," + std::to_string(listener.port());
    settings_.odbc.servers = {at};
    struct StopOnceReached : StopRequest {
      explicit StopOnceReached(LoopbackListener& l) : listener(l) {}
      bool Requested() const override { return listener.connections() > 0; }
      LoopbackListener& listener;
    } stop(listener);
    Connection cn(settings_, stop);
    cn.SetConnectionString("Provider=SQLOLEDB;Data Source=" + at +
                           ";User ID=sa;Connect Timeout=60;Initial CATALOG=ZKDATA_001_2026");
    const Error e = CaughtError([&] { cn.Open(); });
    EXPECT_EQ(e.number(), errnum::kUserInterrupt) << e.description();
    EXPECT_EQ(cn.State(), kStateClosed);
    EXPECT_EQ(CaughtError([&] { cn.Execute("SELECT 1"); }).number(), 3704);
  }
  // The listener has closed the login's connection, so the driver returns.
  while (ThreadsOfThisProcess() > threads) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The site's [odbc] password reaches a server only when [odbc] servers lists
// it, whichever route names the server: the listener hears nothing from a
// refused one, and a TDS pre-login from a listed one.
TEST_F(FreeTdsTest, TheSitePasswordGoesOnlyToListedServers) {
  LoopbackListener listener;
  const std::string port = std::to_string(listener.port());
  const std::string at = "127.0.0.1," + port;
  // This source keeps host and port in the driver configuration, so a text that uses it names no
  // server and the check has to look the address up there.
  const std::string dsn = OdbcTestConfig::Fresh().AddSource(
      "Tds", "Driver=FreeTDS\nServer=127.0.0.1\nPort=" + port + "\nTDS_Version=7.4\n");
  // By default a case passes its text as the connection string and expects no connection;
  // asAppServer puts it in the AppServer attribute instead.
  struct Case {
    std::string what;
    std::vector<std::string> servers;
    std::string text;
    bool asAppServer = false;
    bool reaches = false;
  };
  // A user but no password, so a password could come only from the settings.
  const std::string sqlServer = "Provider=SQLOLEDB;Data Source=" + at + ";User ID=sa;Connect Timeout=1;";
  // The other port is one below the listener's, or 2 when that is 1, so it is never equal and
  // never 0: 40000 would list 39999. Listed entries match across letter case and a tcp: prefix,
  // but localhost does not stand for 127.0.0.1. The bare FreeTDS driver text names no server, so
  // listing one does not help it.
  const Case cases[] = {
      {"no servers listed", {}, sqlServer},
      {"another host", {"db1,1433"}, sqlServer},
      {"another port", {"127.0.0.1," + std::to_string(listener.port() == 1 ? 2 : listener.port() - 1)}, sqlServer},
      {"the host by another name", {"localhost," + port}, sqlServer},
      {"an instance of the host", {"127.0.0.1\\SUITE"}, sqlServer},
      {"as AppServer", {}, sqlServer, true},
      {"as AppServer, another server listed", {"db1"}, sqlServer, true},
      {"SQLNCLI11", {}, "Provider=SQLNCLI11;Server=tcp:" + at + ";UID=sa;Connect Timeout=1;"},
      {"a FreeTDS data source", {"db1"}, "Provider=MSDASQL;DSN=" + dsn + ";UID=sa;Connect Timeout=1;"},
      {"the FreeTDS driver", {at}, "Provider=MSDASQL;Driver=FreeTDS;UID=sa;Connect Timeout=1;"},
      {"listed", {at}, sqlServer, false, true},
      {"listed in another form", {"TCP:127.0.0.1," + port}, sqlServer, false, true},
      {"a data source of a listed server", {at}, "Provider=MSDASQL;DSN=" + dsn + ";UID=sa;Connect Timeout=1;",
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_.odbc.password = "S3cret-pw";  // MSDASQL takes no ";" in a value
    settings_.odbc.servers = c.servers;
    // Rebuilt in every round, since the environment is made from the settings just changed.
    env_ = MakeHostEnv(settings_);
    // The listener's count runs on over all cases, so each one compares with its own starting
    // value.
    const size_t before = listener.connections();
    RequestParts requestParts;
    if (!c.asAppServer) requestParts.connString = c.text;
    std::string request = Request(requestParts);
    if (c.asAppServer) {
      const std::string ours = "AppServer=\"" + ConnString() + "\"";
      // The attribute must stand in the request exactly as built here; if find missed it, replace
      // would throw std::out_of_range.
      request.replace(request.find(ours), ours.size(), "AppServer=\"" + c.text + "\"");
    }
    const std::string result = RunAlert(request);
    // Listed servers end in an error too, as the listener completes no login. The number therefore
    // cannot tell a refused case from one that got through; the connection count below does.
    EXPECT_EQ(Attribute(result, "success"), c.asAppServer ? "-2147220991" : "3704") << result;
    EXPECT_EQ(result.find("S3cret"), std::string::npos) << result;
    EXPECT_EQ(listener.connections() > before, c.reaches) << result;
  }
  // Checked once over all cases: the connections that were let through must also have carried
  // data.
  EXPECT_GT(listener.bytes(), 0u);
}

}  // namespace
}  // namespace q7::test
