// One run per account and year: a run waits for the one that holds its
// account and year, up to [database] busy_timeout_ms, then gives up naming
// it; runs of other accounts and years go on at once.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fault_fixture.h"
#include "cli/database_files.h"
#include "cli/run_lock.h"

namespace q7::test {
namespace {

class RunLockTest : public FaultFixture {
 protected:
  // Holds the lock of `account` and `year` as a run would, with this
  // process's pid in it.
  int Hold(const std::string& data, const std::string& account, const std::string& year) {
    const int fd = open(RunLockPath(data, account, year).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    const std::string pid = std::to_string(getpid()) + "\n";
    EXPECT_EQ(pwrite(fd, pid.data(), pid.size(), 0), static_cast<ssize_t>(pid.size()));
    return fd;
  }

  std::string RequestFor(const std::string& data, const std::string& account, const std::string& name) {
    const std::string request = WriteRun(data, dir_ + "/maildir", name);
    std::ofstream(dir_ + "/" + name + ".toml", std::ios::app) << "[database]\nbusy_timeout_ms = 300\n";
    std::string text = ReadFile(request);
    text.replace(text.find("account=\"001\""), 13, "account=\"" + account + "\"");
    std::ofstream(request, std::ios::trunc) << text;
    return request;
  }
};

TEST_F(RunLockTest, ARunWaitsOnlyForItsOwnAccountAndYear) {
  const std::string data = dir_ + "/data";
  MakeData(data, 3, 2);
  CreateAccountDatabase(data, "002", "2026");
  struct Case {
    const char* held;  // account-year held by this test
    const char* account;
    bool waitsAndGivesUp;
  };
  for (const Case c : {Case{"001-2026", "001", true}, Case{"001-2026", "002", false},
                       Case{"001-2025", "001", false}}) {
    const std::string held = c.held;
    const int fd = Hold(data, held.substr(0, 3), held.substr(4));
    const HostRun run = Run(RequestFor(data, c.account, std::string("lock") + c.account + c.held));
    close(fd);
    SCOPED_TRACE(std::string(c.held) + " held, run of " + c.account + "-2026");
    if (c.waitsAndGivesUp) {
      EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
      EXPECT_EQ(run.out, "") << "no result document: the run did not start";
      EXPECT_NE(run.err.find("error 70"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("pid " + std::to_string(getpid())), std::string::npos) << run.err;
      EXPECT_TRUE(MessagesPerUser(data).empty()) << "nothing was posted";
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_NE(Attribute(run.out, "success"), "<not a result document>") << run.out << run.err;
    }
  }
  // Once the holder is gone, the run goes through.
  const HostRun freed = Run(RequestFor(data, "001", "freed"));
  EXPECT_EQ(Attribute(freed.out, "success"), "1") << freed.out << freed.err;
}

// The holder writes its own pid for the run that waits; it stays in the file
// after the run.
TEST_F(RunLockTest, TheHolderLeavesItsPid) {
  const std::string data = dir_ + "/data";
  MakeData(data, 1, 1);
  const std::string out = dir_ + "/pid-run";
  const pid_t pid = Start(RequestFor(data, "001", "pid"), out);
  EXPECT_EQ(Wait(pid), 0) << ReadFile(out + ".err");
  EXPECT_EQ(ReadFile(RunLockPath(data, "001", "2026")), std::to_string(pid) + "\n");
}

// A request naming a folder without a system database makes nothing there,
// and a file of the lock's name that no run left is not written: the run
// says so, and with the ledger on it refuses to go on unlocked.
TEST_F(RunLockTest, TheLockIsMadeOnlyBesideASystemDatabase) {
  const std::string empty = dir_ + "/empty";
  std::filesystem::create_directories(empty);
  const HostRun none = Run(RequestFor(empty, "001", "empty"));
  EXPECT_EQ(Attribute(none.out, "success"), "3704") << none.out << none.err;
  EXPECT_TRUE(std::filesystem::is_empty(empty));

  const std::string data = dir_ + "/data";
  MakeData(data, 1, 1);
  const std::string kept = "a file of the same name\nthat is not a lock file\n";
  struct Case {
    const char* what;
    bool ledger;
    int exitCode;
  };
  for (const Case c : {Case{"ledger off: the run goes on", false, 0},
                       Case{"ledger on: the run refuses", true, 1}}) {
    SCOPED_TRACE(c.what);
    std::ofstream(RunLockPath(data, "001", "2026"), std::ios::trunc) << kept;
    const std::string request = RequestFor(data, "001", c.ledger ? "ledger" : "noledger");
    if (c.ledger) std::ofstream(dir_ + "/ledger.toml", std::ios::app) << "[delivery]\nonce_per_period = true\n";
    const long before = MessagesPerUser(data)["user0"];
    const HostRun run = Run(request);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_NE(run.err.find("cannot be made (it is not a lock file)"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(RunLockPath(data, "001", "2026")), kept);
    EXPECT_EQ(MessagesPerUser(data)["user0"] > before, !c.ledger);
  }
}

TEST(RunLockPathTest, RequestTextNamesNoOtherFile) {
  EXPECT_EQ(RunLockPath("/d", "001", "2026"), "/d/ZKSystem.run-001-2026.lock");
  EXPECT_EQ(RunLockPath("/d", "../x", "20/6"), "/d/ZKSystem.run-%2E%2E%2Fx-20%2F6.lock");
}

}  // namespace
}  // namespace q7::test
