#pragma once
// The command-line host: `q7faalert COMMAND ...`, the commands of
// cli/command_table.h.
namespace q7 {
// Runs the command and returns the process exit code.
int RunCommandLine(int argc, char** argv);
}  // namespace q7
