#pragma once
// Why mails were not sent, told on standard error for the person who runs the
// alert: the component's log only says "not sent". Each distinct reason is
// told once per session (one run), however many mails it stopped; past a
// score of distinct reasons (say, as many bad addresses) one line says that
// the rest are left out.
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/secret_forms.h"

namespace q7 {

class NotSentReasons {
 public:
  // The SMTP password is masked wherever a reason would hold it, in every form
  // it crosses in (secret_forms.h); `out` is where the reasons go.
  NotSentReasons(std::string_view user, std::string_view password, std::FILE* out = stderr)
      : secret_forms_(SecretForms(user, password)), out_(out) {}

  // Writes "mail not sent: REASON" and a line end, unless this reason was
  // told already. Control characters of the reason become blanks, so that
  // a server's reply cannot write to the terminal.
  void Tell(const std::string& reason);

 private:
  std::vector<std::string> secret_forms_;
  std::FILE* out_;
  std::set<std::string> told_;
  bool left_out_ = false;
};

}  // namespace q7
