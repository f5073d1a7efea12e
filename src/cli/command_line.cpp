/*
 * Turns argv into one command's run and its exit code. RunCommandLine answers help, version and a
 * missing command itself; Dispatch looks up any other name, parses what follows by the options in
 * that command's synopsis, and runs it. A std::invalid_argument on the way becomes a usage error,
 * while other exceptions pass through.
 */
#include "cli/command_line.h"

#include <iostream>
#include <stdexcept>
#include <string>

#include "cli/command_table.h"
#include "cli/commands.h"

#ifndef Q7_VERSION
#error "Q7_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace q7 {
namespace {

int Dispatch(const std::string& name, int argc, char** argv) {
  const Command* command = FindCommand(name);
  if (command == nullptr) {
    std::cerr << "q7faalert: unknown command " << name << "\n" << UsageText();
    return kExitUsage;
  }
  const SynopsisOptions options = OptionsOf(command->synopsis);
  // Starts at 2, past the program and the command name.
  Arguments args = ParseArguments(argc, argv, 2, options.valued, options.flags);
  // Help is answered before the command can complain about missing operands.
  if (args.help) return std::cout << UsageText(), kExitOk;
  return command->run(args);
}

}  // namespace

int UsageError(const std::string& command, const std::string& what) {
  std::cerr << "q7faalert " << command << ": " << what << "\n" << UsageText();
  return kExitUsage;
}

int RunCommandLine(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "q7faalert: no command given\n" << UsageText();
    return kExitUsage;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << UsageText();
    return kExitOk;
  }
  if (command == "--version") {
    std::cout << "q7faalert " << Q7_VERSION << "\n";
    return kExitOk;
  }
  try {
    return Dispatch(command, argc, argv);
  } catch (const std::invalid_argument& e) {
    return UsageError(command, e.what());
  }
}

}  // namespace q7
