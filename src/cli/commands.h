#pragma once
// The host's commands. Each returns the process exit code: 0 done, 1 failed
// (the reason on stderr), 2 usage error; with alert --error-exit, 3 a result
// document that carries an error or a request that was not well-formed, 4 a
// finished run in which a message to an operator with that contact was not
// posted or sent; for check, 4 findings.
#include <string>

#include "cli/arguments.h"

namespace q7 {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitResultError = 3;
inline constexpr int kExitNotDelivered = 4;
inline constexpr int kExitFindings = 4;

int RunAlertCommand(const Arguments& args);
int RunInitCommand(const Arguments& args);
int RunDemoCommand(const Arguments& args);
int RunCheckCommand(const Arguments& args);
int RunHistoryCommand(const Arguments& args);
int RunReceiptsCommand(const Arguments& args);
int RunBouncesCommand(const Arguments& args);

// Writes "q7faalert COMMAND: WHAT" and the usage text on stderr; returns
// kExitUsage.
int UsageError(const std::string& command, const std::string& what);

}  // namespace q7
