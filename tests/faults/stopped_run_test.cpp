// SIGTERM or SIGINT to a running alert of 3,000 operators: the run finishes
// the send in hand, starts nothing new, closes its channels, and answers
// with error 18, the summary and the logs; the exit code is 128 + the
// signal. A second signal ends it at once. The SMS gateway holds the run at
// its 41st operator, so the signal always finds it running.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <set>
#include <thread>

#include "fault_fixture.h"
#include "held_gateway.h"
#include "cli/database_files.h"

namespace q7::test {
namespace {

constexpr int kOperators = 3000;
constexpr int kAssets = 3;
// The gateway takes the SMS of this many operators, then holds the next.
constexpr size_t kOperatorsBeforeTheGate = 40;

class StoppedRunTest : public FaultFixture {
 protected:
  std::string WriteHeldRun(const std::string& data, const std::string& maildir, const HeldGateway& gateway,
                           const std::string& name) {
    // The held SMS waits for its answer far longer than any test takes.
    return WriteSmsRun(data, maildir, gateway.Url(), name, "timeout_s = 600\n");
  }
  // Starts the run and waits until it has mailed a few operators; false when
  // it ended first. The gate keeps it from ending; the bound is a hang guard.
  bool StartAndWaitForMail(const std::string& request, const std::string& maildir,
                           const std::string& out, pid_t& pid) {
    pid = Start(request, out, {"--summary", "--logs", out + ".json"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (FilesIn(maildir + "/new").size() < 20 && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

TEST_F(StoppedRunTest, ASignalEndsTheRunInOrder) {
  const std::string data = dir_ + "/data";
  MakeData(data, kOperators, kAssets);
  GiveMobiles(data);
  struct Case {
    int signal;
    const char* name;
  };
  for (const Case c : {Case{SIGTERM, "SIGTERM"}, Case{SIGINT, "SIGINT"}}) {
    SCOPED_TRACE(c.name);
    const std::string maildir = dir_ + "/maildir-" + c.name, out = dir_ + "/" + c.name + ".out";
    HeldGateway gateway(kOperatorsBeforeTheGate * kAssets);
    const std::string request = WriteHeldRun(data, maildir, gateway, c.name);
    pid_t pid = -1;
    ASSERT_TRUE(StartAndWaitForMail(request, maildir, out, pid)) << "the run ended first";
    kill(pid, c.signal);
    // The SMS in hand, held or not, gets its answer and the run ends.
    gateway.Release();
    EXPECT_EQ(Wait(pid), 128 + c.signal) << ReadFile(out + ".err");

    const std::string result = ReadFile(out);
    EXPECT_EQ(Attribute(result, "success"), "18") << result;
    EXPECT_EQ(Attribute(result, "description"), "User interrupt occurred");
    const std::string err = ReadFile(out + ".err");
    EXPECT_NE(err.find("\"success\":\"18\""), std::string::npos) << "the summary: " << err;
    EXPECT_NE(ReadFile(out + ".json").find("\"sInfoString\""), std::string::npos) << "the logs file";

    EXPECT_TRUE(FilesIn(maildir + "/tmp").empty()) << "a mail left staged";
    const auto kept = MessagesPerUser(data);
    const auto mails = FilesIn(maildir + "/new");
    EXPECT_LT(mails.size(), static_cast<size_t>(kOperators)) << "the run stopped early";
    std::set<std::string> mailed;
    for (const std::string& mail : mails) {
      EXPECT_TRUE(IsWholeMail(mail)) << mail;
      const std::string address = RecipientOf(mail);
      mailed.insert(address.substr(0, address.find('@')));
    }
    // The stop is honoured between sends, so the signal may fall after an
    // operator's posts were committed and before its mail: at most that one
    // operator has posts but no mail. Every other operator taken was finished.
    size_t postedNotMailed = 0;
    for (const auto& [user, count] : kept) {
      EXPECT_EQ(count, kAssets) << user;
      if (!mailed.contains(user)) ++postedNotMailed;
    }
    EXPECT_LE(postedNotMailed, 1u) << "operators with posts but no mail";
    EXPECT_EQ(kept.size(), mails.size() + postedNotMailed);
    EXPECT_EQ(IntegrityOf(SystemDatabasePath(data)), "ok");
  }
}

TEST_F(StoppedRunTest, ASecondSignalEndsItAtOnce) {
  const std::string data = dir_ + "/data", maildir = dir_ + "/maildir", out = dir_ + "/twice.out";
  MakeData(data, kOperators, kAssets);
  GiveMobiles(data);
  // Signalled while the gateway holds its SMS, never released: the run cannot
  // finish an orderly stop before the second signal comes.
  HeldGateway gateway(kOperatorsBeforeTheGate * kAssets);
  const pid_t pid = Start(WriteHeldRun(data, maildir, gateway, "twice"), out);
  if (!gateway.WaitForHeld(std::chrono::seconds(120))) {
    kill(pid, SIGKILL);
    FAIL() << "the run never reached the gate (exit " << Wait(pid) << "): " << ReadFile(out + ".err");
  }
  // Two different signals, as two of one kind may arrive as one.
  kill(pid, SIGTERM);
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  // Either may be the one that ended it, but a signal did, and no result came.
  EXPECT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGINT))
      << ReadFile(out + ".err");
  EXPECT_EQ(ReadFile(out), "");
  EXPECT_EQ(IntegrityOf(SystemDatabasePath(data)), "ok");
}

}  // namespace
}  // namespace q7::test
