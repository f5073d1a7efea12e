#pragma once
// A real Kannel SMS gateway on this machine for tests: bearerbox, smsbox and a
// fake SMS centre (Kannel's fakesmsc) that records every message it gets.
// Everything listens on 127.0.0.1 on ports chosen free at start; config and
// logs live in a temporary folder that is removed at the end unless the test
// failed (then its path is printed, for the logs).
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "harness/log_mark.h"
#include "harness/loopback_ports.h"

namespace q7::test {

// One message as the fake SMS centre received it. A text too long for one SMS
// arrives in concatenated parts, each with a user data header that numbers it;
// the parts are put together into one message here.
struct ReceivedSms {
  std::string from;
  std::string to;
  std::string text;  // UTF-8, decoded from the way fakesmsc prints it
  size_t parts = 1;  // how many SMS carried it
};

class KannelHarness {
 public:
  KannelHarness();
  // Stops whatever still runs and removes the folder.
  ~KannelHarness();
  KannelHarness(const KannelHarness&) = delete;
  KannelHarness& operator=(const KannelHarness&) = delete;

  // True when Kannel's programs are installed; tests that need the gateway
  // skip otherwise.
  static bool IsInstalled();

  // Writes the config, starts bearerbox, then (once its box port listens)
  // smsbox and fakesmsc, and waits (bounded) until this start's own logs show
  // smsbox connected to bearerbox and the fake SMS centre connected, and the
  // sendsms port answers. smsbox or fakesmsc ending before that is started
  // again. A failure says what did not come up, with what each program logged
  // since this start.
  ::testing::AssertionResult Start();

  // Stops every program started here: SIGTERM to each process group, SIGKILL
  // after a bounded wait, and reaps them. Safe to call more than once.
  void Stop();

  // e.g. "http://127.0.0.1:40123/cgi-bin/sendsms"
  std::string SendsmsUrl() const;
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  const std::string& folder() const { return folder_; }

  // The messages fakesmsc has received whole so far, in order of arrival (a
  // concatenated one where its last part arrived).
  std::vector<ReceivedSms> Received() const;
  // Waits until at least `count` whole messages have arrived or `bound` has
  // passed, and returns what arrived.
  std::vector<ReceivedSms> WaitForReceived(size_t count, std::chrono::seconds bound) const;

 private:
  struct Ports {
    int admin = 0;
    int smsbox = 0;
    int smsc = 0;
    int sendsms = 0;
  };

  struct Program {
    std::string name;
    std::vector<std::string> argv;
    pid_t pid = -1;
  };

  using Deadline = std::chrono::steady_clock::time_point;

  std::string ConfigText() const;
  ::testing::AssertionResult Launch(Program& program);
  ::testing::AssertionResult AwaitBoxPort(Deadline deadline);
  ::testing::AssertionResult WaitUntilReady(Deadline deadline);
  // Reaps one program that has exited and returns it, or nullptr.
  Program* ExitedProgram();

  // The logs are appended to across starts; each start reads only what was
  // written after the sizes it noted.
  void MarkLogs();
  std::string SinceStart(const std::string& log) const;
  // What this start still lacks to be ready, "" when nothing.
  std::string MissingEvidence() const;
  // The end of what each log got since this start, for a failure.
  std::string KeptLogs() const;
  ::testing::AssertionResult StartFailed(const std::string& what);

  std::string folder_;
  // After Stop, the sendsms port stays refused (a client that kept its URL
  // meets a gone gateway, never another suite's server) until a new Start.
  ClosedLoopbackPort gone_sendsms_;
  std::string username_ = "q7alert";
  std::string password_;
  std::string admin_password_;
  Ports ports_;
  std::vector<Program> programs_;
  std::map<std::string, LogMark> log_marks_;
  int relaunches_ = 0;
};

}  // namespace q7::test
