// A run killed with SIGKILL in the middle, and runs of one account and year
// started at the same time, which take turns. Each operator's messages are committed in one transaction
// before the operator's mail is delivered, so whatever the moment of the kill,
// the database keeps exactly the operators whose commit finished, and a mail
// in the Maildir's new/ is always whole and always has its messages. The kill
// comes once 20 operators are mailed; an SMS gateway that holds the 41st
// operator's SMS keeps the run from ending before it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "fault_fixture.h"
#include "held_gateway.h"
#include "cli/database_files.h"

namespace q7::test {
namespace {

constexpr int kAssets = 3;
// The gateway takes the SMS of this many operators, then holds the next.
constexpr size_t kOperatorsBeforeTheGate = 40;

std::string UserOfAddress(const std::string& address) { return address.substr(0, address.find('@')); }

class InterruptedRunTest : public FaultFixture {};

TEST_F(InterruptedRunTest, KillDuringALargeRunKeepsWhatWasCommitted) {
  const std::string data = dir_ + "/data", maildir = dir_ + "/maildir";
  MakeData(data, 3000, kAssets);
  GiveMobiles(data);
  HeldGateway gateway(kOperatorsBeforeTheGate * kAssets);
  // The held SMS waits for its answer far longer than any test takes.
  const std::string request = WriteSmsRun(data, maildir, gateway.Url(), "run", "timeout_s = 600\n");
  const pid_t pid = Start(request, dir_ + "/killed.out");
  ASSERT_GT(pid, 0);

  // Kill once a good part of the mail is out, well before the end; the
  // deadline is a hang guard.
  bool finished = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (FilesIn(maildir + "/new").size() < 20 && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      finished = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!finished) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  ASSERT_FALSE(finished) << "the run ended before it could be killed: "
                         << ReadFile(dir_ + "/killed.out.err");

  EXPECT_EQ(IntegrityOf(SystemDatabasePath(data)), "ok");
  const auto kept = MessagesPerUser(data);
  EXPECT_FALSE(kept.empty()) << "the operators committed before the kill are kept";
  for (const auto& [user, count] : kept) EXPECT_EQ(count, kAssets) << user << " is half-written";

  std::set<std::string> mailed;
  for (const std::string& mail : FilesIn(maildir + "/new")) {
    EXPECT_TRUE(IsWholeMail(mail)) << mail;
    const std::string user = UserOfAddress(RecipientOf(mail));
    mailed.insert(user);
    EXPECT_TRUE(kept.contains(user)) << user << " was mailed but their messages are lost";
  }
  size_t committedNotMailed = 0;
  for (const auto& entry : kept) committedNotMailed += mailed.contains(entry.first) ? 0 : 1;
  EXPECT_LE(committedNotMailed, 1u) << "only the operator in hand at the kill lacks a mail";

  // A message being staged at the kill may stay behind in tmp/, never in new/.
  const auto staged = FilesIn(maildir + "/tmp");
  EXPECT_LE(staged.size(), 1u);
  for (const std::string& file : staged) std::cout << "left in tmp/: " << file << " (" << ReadFile(file).size() << " bytes)\n";

  // The next run on the same databases works (narrowed to a few operators,
  // so that it is quick).
  const HostRun next =
      Run(WriteRun(data, maildir, "next", "a.cUser_Id IN ('user1', 'user2999')"));
  EXPECT_EQ(Attribute(next.out, "success"), "1") << next.out << next.err;
  EXPECT_EQ(MessagesPerUser(data)["user2999"], kAssets);
}

class ConcurrentRunsTest : public FaultFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ConcurrentRunsTest, EveryRunAnswersAndNoRowIsLost) {
  const int runs = GetParam();
  constexpr int kOperators = 40;
  const std::string data = dir_ + "/data", maildir = dir_ + "/maildir";
  MakeData(data, kOperators, kAssets);
  const std::string request = WriteRun(data, maildir);
  // The runs take turns: the last waits for all the others.
  std::ofstream(dir_ + "/run.toml", std::ios::app) << "[database]\nbusy_timeout_ms = 600000\n";

  std::vector<pid_t> pids;
  for (int i = 0; i < runs; ++i) pids.push_back(Start(request, dir_ + "/run" + std::to_string(i) + ".out"));
  for (int i = 0; i < runs; ++i) {
    int status = 0;
    waitpid(pids[i], &status, 0);
    const std::string out = dir_ + "/run" + std::to_string(i) + ".out";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(out + ".err");
    EXPECT_EQ(Attribute(ReadFile(out), "success"), "1") << "run " << i << ": " << ReadFile(out);
  }

  EXPECT_EQ(IntegrityOf(SystemDatabasePath(data)), "ok");
  // One run of the account and year at a time: each purges the alert
  // messages before it posts its own, so the last run's set is what stays.
  const auto kept = MessagesPerUser(data);
  EXPECT_EQ(kept.size(), static_cast<size_t>(kOperators));
  for (const auto& [user, count] : kept) EXPECT_EQ(count, kAssets) << user;
  const auto mails = FilesIn(maildir + "/new");
  EXPECT_EQ(mails.size(), static_cast<size_t>(runs * kOperators)) << "every run mails every operator";
}

INSTANTIATE_TEST_SUITE_P(Runs, ConcurrentRunsTest, ::testing::Values(2, 8));

}  // namespace
}  // namespace q7::test
