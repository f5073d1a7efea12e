// A run with [delivery] once_per_period ended by a signal in the middle, then
// run again to its end: every operator gets each notice at least once, and
// only the operator in hand when a SIGKILL came gets some twice. A SIGTERM
// lets that operator's send in hand finish and notes the rest as not sent,
// so after it nothing goes twice. The signal comes once 20 operators are
// mailed; an SMS gateway that holds the 41st operator's first SMS keeps the
// run from ending before it. An SMS counts as given once the gateway has the
// request, answered or not.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include "fault_fixture.h"
#include "held_gateway.h"
#include "cli/database_files.h"

namespace q7::test {
namespace {

constexpr int kOperators = 600;
constexpr int kAssets = 3;
// The gateway takes the SMS of this many operators, then holds the next.
constexpr size_t kOperatorsBeforeTheGate = 40;

class LedgerKilledRunTest : public FaultFixture {
 protected:
  // SMS per operator at the gateway, by the operator's number's tail
  // (GiveMobiles numbers user N as 1380013N).
  static std::map<std::string, int> SmsPerUser(const HeldGateway& gateway) {
    std::map<std::string, int> count;
    for (const std::string& number : gateway.Numbers()) {
      ++count[number.size() > 7 ? "user" + number.substr(7) : number];
    }
    return count;
  }
  std::map<std::string, int> MailsPerUser(const std::string& maildir) {
    std::map<std::string, int> count;
    for (const std::string& mail : FilesIn(maildir + "/new")) {
      const std::string address = RecipientOf(mail);
      ++count[address.substr(0, address.find('@'))];
    }
    return count;
  }
};

TEST_F(LedgerKilledRunTest, ARerunAfterASignalRepeatsAtMostTheOperatorInHand) {
  struct Case {
    int signal;
    const char* name;
    size_t repeatedAtMost;
  };
  for (const Case c : {Case{SIGKILL, "SIGKILL", 1}, Case{SIGTERM, "SIGTERM", 0}}) {
    SCOPED_TRACE(c.name);
    const std::string data = dir_ + "/data-" + c.name, maildir = dir_ + "/maildir-" + c.name;
    MakeData(data, kOperators, kAssets);
    GiveMobiles(data);
    HeldGateway gateway(kOperatorsBeforeTheGate * kAssets);
    // The held SMS waits for its answer far longer than any test takes.
    const std::string request = WriteSmsRun(data, maildir, gateway.Url(), c.name,
                                            "timeout_s = 600\n[delivery]\nonce_per_period = true\n");
    const std::string out = dir_ + "/" + c.name + ".out";
    const pid_t pid = Start(request, out);
    ASSERT_GT(pid, 0);
    bool finished = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (FilesIn(maildir + "/new").size() < 20 && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        finished = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(finished) << "the run ended before the signal: " << ReadFile(out + ".err");
    kill(pid, c.signal);
    // A SIGTERM lets the SMS in hand, held or not, get its answer.
    gateway.Release();
    EXPECT_EQ(Wait(pid), 128 + c.signal) << ReadFile(out + ".err");
    const size_t mailedBefore = FilesIn(maildir + "/new").size();
    EXPECT_LT(mailedBefore, static_cast<size_t>(kOperators)) << "the run stopped early";

    const HostRun rerun = Run(request);
    EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
    const auto mails = MailsPerUser(maildir);
    const auto sms = SmsPerUser(gateway);
    EXPECT_EQ(mails.size(), static_cast<size_t>(kOperators)) << "every operator mailed";
    EXPECT_EQ(sms.size(), static_cast<size_t>(kOperators)) << "every operator sent SMS";
    std::set<std::string> repeated;
    for (const auto& [user, count] : mails) {
      if (count > 1) repeated.insert(user);
    }
    for (const auto& [user, count] : sms) {
      EXPECT_GE(count, kAssets) << user;
      if (count > kAssets) repeated.insert(user);
    }
    std::cout << c.name << ": mailed before " << mailedBefore << ", repeated " << repeated.size() << "\n";
    EXPECT_LE(repeated.size(), c.repeatedAtMost)
        << "repeated: " << (repeated.empty() ? "" : *repeated.begin());
    for (const std::string& user : repeated) {
      EXPECT_LE(mails.at(user), 2) << user;
      EXPECT_LE(sms.at(user), 2 * kAssets) << user;
    }
    // A third run tells nobody anything.
    const HostRun third = Run(request);
    EXPECT_EQ(third.exitCode, 0) << third.err;
    EXPECT_EQ(SmsPerUser(gateway), sms);
    EXPECT_EQ(MailsPerUser(maildir), mails);
  }
}

}  // namespace
}  // namespace q7::test
