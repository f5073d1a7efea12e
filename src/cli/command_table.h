#pragma once
// The host's commands as one table: the dispatcher, the options each command
// takes and the usage text are all read from it, and a test holds the
// synopses of the manual page, the README and docs/running.md to it. A new
// command or option is one entry here.
#include <set>
#include <string>
#include <vector>

#include "cli/arguments.h"

namespace q7 {

struct Command {
  const char* name;
  // Operands and options as the manual writes them: "[--name VALUE]" is an
  // option with a value, "[--name]" a flag; the option sets are read from it.
  const char* synopsis;
  // Indented lines of the usage text under the synopsis.
  const char* help;
  int (*run)(const Arguments& args);
};

// Every command, in the order the usage text lists them.
const std::vector<Command>& Commands();

// The command named `name`, or nullptr.
const Command* FindCommand(const std::string& name);

// The "--name VALUE" options and the "--name" flags that `synopsis` shows.
struct SynopsisOptions {
  std::set<std::string> valued;
  std::set<std::string> flags;
};
SynopsisOptions OptionsOf(const char* synopsis);

// The whole usage text, as --help prints it.
std::string UsageText();

}  // namespace q7
