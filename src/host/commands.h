#pragma once
// The host's commands. Each returns the process exit code: 0 done, 1 failed
// (the reason on stderr), 2 usage error.
#include "host/arguments.h"

namespace q7 {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int RunAlertCommand(const Arguments& args);
int RunInitCommand(const Arguments& args);
int RunDemoCommand(const Arguments& args);

}  // namespace q7
