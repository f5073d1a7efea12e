#include "host/command_line.h"

#include <iostream>
#include <stdexcept>
#include <string>

#include "host/commands.h"

namespace q7 {
namespace {

constexpr const char* kUsage =
    "usage: q7faalert COMMAND [OPTIONS]\n"
    "\n"
    "Tells the operators of a fixed-asset account about the assets whose\n"
    "depreciation life ends in the current period, by message centre, SMS and\n"
    "e-mail, and answers with a result document.\n"
    "\n"
    "commands:\n"
    "  alert [FILE|-] [--config FILE] [--logs FILE]\n"
    "      run one alert for the request document in FILE (or standard input)\n"
    "      and print the result document; --logs writes the run's three log\n"
    "      strings as JSON\n"
    "  init DIR [--account A --year Y] [--config FILE]\n"
    "      create DIR/ZKSystem.db (with the login user of the settings) and,\n"
    "      with account and year, an empty DIR/ZKDATA_A_Y.db; never overwrites\n"
    "  demo [--dir DIR] [--config FILE]\n"
    "      create demo data in DIR (default ./demo), run one alert on every\n"
    "      channel and show what was sent\n"
    "\n"
    "settings: --config FILE, else $Q7FAALERT_CONFIG, else built-in defaults\n"
    "exit codes: 0 done (alert: a result document came back), 1 failed, 2 usage\n";

}  // namespace

int RunCommandLine(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return kExitOk;
  }
  try {
    if (command == "alert") {
      Arguments args = ParseArguments(argc, argv, 2, {"config", "logs"});
      if (args.help) return std::cout << kUsage, kExitOk;
      return RunAlertCommand(args);
    }
    if (command == "init") {
      Arguments args = ParseArguments(argc, argv, 2, {"config", "account", "year"});
      if (args.help) return std::cout << kUsage, kExitOk;
      return RunInitCommand(args);
    }
    if (command == "demo") {
      Arguments args = ParseArguments(argc, argv, 2, {"config", "dir"});
      if (args.help) return std::cout << kUsage, kExitOk;
      return RunDemoCommand(args);
    }
  } catch (const std::invalid_argument& e) {
    std::cerr << "q7faalert " << command << ": " << e.what() << "\n" << kUsage;
    return kExitUsage;
  }
  std::cerr << "q7faalert: unknown command " << command << "\n" << kUsage;
  return kExitUsage;
}

}  // namespace q7
