#pragma once
// The host's commands. Each returns the process exit code: 0 done, 1 failed
// (the reason on stderr), 2 usage error, 3 (alert --error-exit) a result
// document that carries an error.
#include <string>

#include "host/arguments.h"

namespace q7 {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitResultError = 3;

int RunAlertCommand(const Arguments& args);
int RunInitCommand(const Arguments& args);
int RunDemoCommand(const Arguments& args);

// Writes "q7faalert COMMAND: WHAT" and the usage text on stderr; returns
// kExitUsage.
int UsageError(const std::string& command, const std::string& what);

}  // namespace q7
