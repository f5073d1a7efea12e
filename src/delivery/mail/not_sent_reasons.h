#pragma once
// Why mails were not sent, told on standard error for the person who runs the
// alert: the component's log only says "not sent". Each distinct reason is
// told once per session (one run), however many mails it stopped; past a
// score of distinct reasons (say, as many bad addresses) one line says that
// the rest are left out.
#include <cstdio>
#include <set>
#include <string>
#include <utility>

namespace q7 {

class NotSentReasons {
 public:
  // `secret` (the SMTP password) is masked wherever a reason would hold it;
  // `out` is where the reasons go.
  explicit NotSentReasons(std::string secret, std::FILE* out = stderr)
      : secret_(std::move(secret)), out_(out) {}

  // Writes "mail not sent: REASON" and a line end, unless this reason was
  // told already. Control characters of the reason become blanks, so that
  // a server's reply cannot write to the terminal.
  void Tell(const std::string& reason);

 private:
  std::string secret_;
  std::FILE* out_;
  std::set<std::string> told_;
  bool left_out_ = false;
};

}  // namespace q7
