#pragma once
// The spam filters that mail servers run, on this machine, for tests: Debian's
// SpamAssassin with its local rules only, and an rspamd of its own on
// loopback. Neither reaches the network: SpamAssassin runs with -L, rspamd's
// resolver asks 127.0.0.1 on a port where nothing answers and its modules
// that resolve names through the system are off.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "harness/log_mark.h"

namespace q7::test {

// True when spamassassin is installed.
bool SpamAssassinIsInstalled();
// The score SpamAssassin's local rules give the mail file `path`, or nothing
// (a gtest failure) when it could not be scored within a bounded time.
std::optional<double> SpamAssassinScore(const std::string& path);

class RspamdHarness {
 public:
  RspamdHarness();
  // Stops rspamd and removes the folder (kept, and named, after a failure).
  ~RspamdHarness();
  RspamdHarness(const RspamdHarness&) = delete;
  RspamdHarness& operator=(const RspamdHarness&) = delete;

  // True when rspamd and rspamc are installed.
  static bool IsInstalled();

  // Writes the config, starts rspamd in the foreground and waits (bounded)
  // until its scanning worker answers a ping. A failure shows what rspamd
  // logged since this start.
  ::testing::AssertionResult Start();
  // SIGTERM to rspamd's process group, SIGKILL after a bounded wait; reaps it.
  void Stop();

  // The symbols rspamd gives the mail file `path` as sent with the envelope
  // sender `mail_from` (a gtest failure and an empty set when it gave no
  // answer).
  std::set<std::string> Symbols(const std::string& path, const std::string& mail_from) const;

 private:
  std::string ConfigText() const;
  ::testing::AssertionResult StartFailed(const std::string& what, const std::vector<LogMark>& logs);

  std::string folder_;
  int port_ = 0;
  int dns_port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace q7::test
