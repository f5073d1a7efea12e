#pragma once
// What became of one e-mail; the values are the results of Warn_NoFile.
#include <cstdint>
#include <string>

namespace q7 {

enum class SendOutcome : int32_t {
  kSent = 1,
  kNotAttempted = 0,
  kRefused = 2,
  kLoginRefused = 3,
  kUnreachable = -1,  // a transport failure: no server, a lost connection, a full Maildir
  kFailed = -2,
};

// An outcome with, when the mail was not sent, why: the server's reply or the
// connection's failure, in words a person can act on. Never holds a secret.
struct Delivery {
  SendOutcome outcome = SendOutcome::kSent;
  std::string reason;
};

}  // namespace q7
