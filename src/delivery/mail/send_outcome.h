#pragma once
// What became of one e-mail; the values are the results of Warn_NoFile.
#include <cstdint>

namespace q7 {

enum class SendOutcome : int32_t {
  kSent = 1,
  kNotAttempted = 0,
  kRefused = 2,
  kLoginRefused = 3,
  kUnreachable = -1,
  kFailed = -2,
};

}  // namespace q7
