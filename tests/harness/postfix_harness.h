#pragma once
// A real Postfix on this machine for tests: an instance of the test's own
// (its own config, queue and data folders in a temporary folder) whose SMTP
// port listens on a free loopback port, that sends nothing anywhere else and
// delivers the domain "receipts.test" by its virtual agent: the mailbox
// bounces@receipts.test (and bounces+ANYTHING@receipts.test) into the
// Maildir maildir(), any other recipient of the domain bounced as unknown.
// Postfix runs its delivery agents as the user postfix, so it needs root;
// Start fails with a reason a test skips on where it cannot run.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace q7::test {

class PostfixServer {
 public:
  PostfixServer();
  ~PostfixServer();  // stops the instance and removes its folder
  PostfixServer(const PostfixServer&) = delete;
  PostfixServer& operator=(const PostfixServer&) = delete;

  // Why this machine cannot run one ("" when it can): not root, no Postfix.
  static std::string CannotRun();

  // Writes the config and starts the instance; waits (bounded) until its
  // SMTP port listens. A failure says what Postfix logged.
  ::testing::AssertionResult Start();
  void Stop();

  std::string Url() const;  // smtp://127.0.0.1:PORT
  const std::string& maildir() const { return maildir_; }
  // The files in maildir()/new once at least `count` are there or `bound`
  // has passed.
  std::vector<std::string> WaitForMail(size_t count, std::chrono::seconds bound) const;
  std::string Log() const;

 private:
  std::string folder_;
  std::string maildir_;
  int port_ = 0;
  bool running_ = false;
};

}  // namespace q7::test
