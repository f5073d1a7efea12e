/*
 * Turns the process's arguments into one command run and an exit code. RunCommandLine answers help
 * and version requests itself and hands any other first word to Dispatch, which parses the rest of
 * the line against that command's own options and calls its Run function. A parsing error travels
 * as std::invalid_argument back to RunCommandLine, which reports it through UsageError. Usage text
 * goes to stdout when it was asked for and to stderr when it accompanies an error.
 */
#include "host/command_line.h"

#include <iostream>
#include <stdexcept>
#include <string>

#include "host/commands.h"

#ifndef Q7_VERSION
#error "Q7_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace q7 {
namespace {

// One string, joined by the compiler from adjacent literals, serves help and every usage error
// alike. Nothing ties it to the option sets in Dispatch, so an option added or renamed there has
// to be changed here by hand.
constexpr const char* kUsage =
    "usage: q7faalert COMMAND [OPTIONS]\n"
    "\n"
    "Tells the operators of a fixed-asset account about the assets whose\n"
    "depreciation life ends in the current period, by message centre, SMS and\n"
    "e-mail, and answers with a result document.\n"
    "\n"
    "commands:\n"
    "  alert [FILE|-] [--config FILE] [--logs FILE] [--metrics FILE] [--summary]\n"
    "        [--error-exit] [--dry-run] [--once-per-period]\n"
    "      run one alert for the request document in FILE (or standard input)\n"
    "      and print the result document\n"
    "      --logs FILE   write the run's three log strings as one JSON object\n"
    "      --metrics FILE  write the run's figures as a Prometheus text file (for\n"
    "                    node_exporter's textfile collector): last run and last\n"
    "                    success time, messages per channel and outcome, duration\n"
    "      --summary     after the result, write one JSON line on stderr: account,\n"
    "                    year, result flag, log items per key, message-centre\n"
    "                    rows, SMS and mails sent and not sent, duration\n"
    "      --error-exit  exit 3 when the result document carries an error number\n"
    "                    or the request is not well-formed, 4 when the run\n"
    "                    finished but a message to an operator who has that\n"
    "                    contact was not posted or sent\n"
    "      --dry-run     check everything up to the first side effect, then show\n"
    "                    what the run would do per operator and channel and the\n"
    "                    result it would answer; nothing is purged, posted, sent\n"
    "                    or written, and no delivery library is loaded\n"
    "      --once-per-period  keep the notice ledger for this run, as\n"
    "                    [delivery] once_per_period = true does\n"    "  init DIR [--account A --year Y] [--config FILE]\n"
    "      create DIR/ZKSystem.db (with the login user of the settings) and,\n"
    "      with account and year, an empty DIR/ZKDATA_A_Y.db; never overwrites.\n"
    "      A is letters, digits, _ and -; Y is four digits\n"
    "  demo [--dir DIR] [--config FILE]\n"
    "      create demo data in DIR (default ./demo), run one alert on every\n"
    "      channel and show what was sent\n"
    "  check FILE|- [--config FILE]\n"
    "      read what the run of the request in FILE would read and print one\n"
    "      line per row that would cost it (a Null or empty contact, name or\n"
    "      locale of an operator for the channels the request switches on, a\n"
    "      locale without a catalog, an asset listed twice, an authority holder\n"
    "      without a user row, a missing account item 401, a period setting\n"
    "      that stops the run); writes, posts and sends nothing\n"
    "  history FILE|- [--period N] [--operator ID] [--json] [--config FILE]\n"
    "      show from the notice ledger ([delivery] once_per_period) who was told\n"
    "      what for the account and year of the request in FILE: period,\n"
    "      operator, channel, card, outcome, attempts, first and last attempt,\n"
    "      reason; a table (tab-separated when not on a terminal), or one JSON\n"
    "      object per line with --json; reads only\n"
    "  --help, --version\n"
    "\n"
    "settings: --config FILE, else $Q7FAALERT_CONFIG, else built-in defaults;\n"
    "every key is checked when the file is loaded, before anything is opened or\n"
    "sent\n"
    "\n"
    "exit codes:\n"
    "  0  done (alert: a result document came back, whatever its success flag)\n"
    "  1  failed before or outside the run: bad settings, a logs or metrics file\n"
    "     or request that cannot be used, a delivery library that is missing or\n"
    "     refuses a setting (one line on stderr names it; nothing was sent)\n"
    "  2  usage error\n"
    "  3  alert --error-exit: the result document carries an error number, or\n"
    "     the request is not well-formed\n"
    "  4  alert --error-exit: the run finished, but a message to an operator who\n"
    "     has that contact was not posted or sent (see --summary); check: findings\n";

// Parsing starts at index 2 because argv[0] is the program and argv[1] the command. For "q7faalert
// alert req.xml --summary" the command receives the positional word "req.xml" and the flag
// "summary". How many positional words are acceptable is left to the command.
int Dispatch(const std::string& command, int argc, char** argv) {
  if (command == "alert") {
    // The first set holds options that take a value, the second holds flags that take none. A name
    // moved from one set to the other changes whether the word after it is swallowed as its value.
    Arguments args =
        ParseArguments(argc, argv, 2, {"config", "logs", "metrics"},
                       {"summary", "error-exit", "dry-run", "once-per-period"});
    // The comma operator prints the usage and then yields kExitOk as the returned value. Help wins
    // over running the command, but not over a parsing error: "alert --help --bogus" has already
    // thrown by now and exits with 2.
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
  if (command == "check") {
    // Without a set of flags the parser's default, an empty one, applies, so "check --json" is
    // refused as an unknown option.
    Arguments args = ParseArguments(argc, argv, 2, {"config"});
    if (args.help) return std::cout << kUsage, kExitOk;
    return RunCheckCommand(args);
  }
  if (command == "history") {
    Arguments args = ParseArguments(argc, argv, 2, {"config", "period", "operator"}, {"json"});
    if (args.help) return std::cout << kUsage, kExitOk;
    return RunHistoryCommand(args);
  }
  // Names are compared exactly, so "Alert" lands here too. The message is written directly because
  // UsageError would put the unknown word where a command's name belongs.
  std::cerr << "q7faalert: unknown command " << command << "\n" << kUsage;
  return kExitUsage;
}

}  // namespace

// Returning the exit code lets a caller report and leave in one statement, as in "return
// UsageError(...)".
int UsageError(const std::string& command, const std::string& what) {
  std::cerr << "q7faalert " << command << ": " << what << "\n" << kUsage;
  return kExitUsage;
}

int RunCommandLine(int argc, char** argv) {
  // Has to come before argv[1] is read: with no arguments argc is 1 and argv[1] is a null pointer,
  // from which no std::string may be built.
  if (argc < 2) {
    std::cerr << "q7faalert: no command given\n" << kUsage;
    return kExitUsage;
  }
  const std::string command = argv[1];
  // Looked at only in the command's place; a "--help" further along is picked up by ParseArguments
  // instead. Words after it are ignored.
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return kExitOk;
  }
  if (command == "--version") {
    std::cout << "q7faalert " << Q7_VERSION << "\n";
    return kExitOk;
  }
  // The try block covers the command's run as well as its parsing, so a std::invalid_argument that
  // escapes from a command is also reported as a usage error with exit code 2.
  try {
    return Dispatch(command, argc, argv);
  } catch (const std::invalid_argument& e) {
    // For "alert --config" with nothing after it this prints "q7faalert alert: option --config
    // needs a value", then the usage.
    return UsageError(command, e.what());
  }
}

}  // namespace q7
