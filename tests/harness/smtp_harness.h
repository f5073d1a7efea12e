#pragma once
// A real SMTP server for tests: aiosmtpd (system python) on a free loopback
// port, storing every message it accepts as a file in a temporary folder.
#include <sys/types.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/log_mark.h"
#include "harness/loopback_ports.h"

namespace q7::test {

struct SmtpServerOptions {
  // With a username, every transaction needs AUTH with these credentials
  // (PLAIN or LOGIN, allowed without TLS).
  std::string username;
  std::string password;
  // RCPT TO for these mailboxes is answered with 550 (compared without case).
  std::vector<std::string> refused_recipients;
  // The server drops a connection without a word when its second transaction
  // begins, as a server does that closed an idle connection just as the
  // client took it up again.
  bool drop_second_transaction = false;
};

// One message as the server accepted it.
struct ReceivedMail {
  std::string mail_from;
  std::vector<std::string> recipients;
  std::string peer;     // "address:port" of the client connection it came over
  std::string login;    // the AUTH login of that connection, "" without AUTH
  std::string content;  // the message data, CRLF line ends, dot-stuffing undone
};

class SmtpServer {
 public:
  explicit SmtpServer(SmtpServerOptions options = {});
  ~SmtpServer();  // stops the server and removes its folder
  SmtpServer(const SmtpServer&) = delete;
  SmtpServer& operator=(const SmtpServer&) = delete;

  // Starts the server and waits (bounded) until its port accepts connections.
  // The first start picks a free port; a later one takes the same port again.
  ::testing::AssertionResult Start();
  // Stops the server: SIGTERM, then SIGKILL when it does not end in time.
  // The received messages stay readable. Does nothing when it is not running.
  void Stop();

  int port() const { return port_; }
  std::string Url() const;  // smtp://127.0.0.1:port
  // Every message received so far, oldest first, across restarts.
  std::vector<ReceivedMail> Received() const;

 private:
  ::testing::AssertionResult Launch();
  ::testing::AssertionResult AwaitPort();
  // What the server logged since its last start, for a failure.
  std::string ServerLog() const;

  SmtpServerOptions options_;
  std::string folder_;
  pid_t pid_ = -1;
  int port_ = 0;
  // After Stop, the port stays refused until the server starts again on it.
  ClosedLoopbackPort gone_;
  LogMark log_mark_;
};

}  // namespace q7::test
