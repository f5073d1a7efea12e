#pragma once
// The command-line host: `q7faalert alert|init|demo|check ...`.
namespace q7 {
// Runs the command and returns the process exit code.
int RunCommandLine(int argc, char** argv);
}  // namespace q7
