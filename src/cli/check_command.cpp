// `q7faalert check REQUEST`: the findings of the request's check
// (component/request_check.h), one line each on stdout, and a count on
// stderr.
#include <iostream>

#include "component/operator_check.h"
#include "component/request_check.h"
#include "cli/commands.h"
#include "cli/request_file.h"
#include "hosting/host_env.h"
#include "hosting/run_catalogs.h"
#include "platform/database/sqlite_memory.h"
#include "platform/error.h"
#include "platform/terminal_text.h"

namespace q7 {

int RunCheckCommand(const Arguments& args) {
  // Unlike alert, check has no default source: standard input must be asked for with "-".
  if (args.positional.size() != 1) {
    return UsageError("check", "one request file (or - for standard input)");
  }
  try {
    auto env = MakeHostEnv(LoadHostSettings(args.Option("config")));
    const Settings& settings = env->settings();
    BoundSqliteMemory(settings);
    const auto catalogs = LoadRunCatalogs(settings);
    const std::string& source = args.positional[0];
    const RequestCheck check =
        CheckRequest(*env, ReadRequest(source, settings.xml.max_text_bytes), source, *catalogs);
    // A set-up that stopped short ends as a failure before any finding is printed, so that a
    // partial list is not taken for the whole one.
    if (!check.setUpFailure.empty()) {
      std::cerr << "q7faalert check: set-up: " << TerminalText(check.setUpFailure) << "\n";
      return kExitFailed;
    }
    const Findings& findings = check.findings;
    std::size_t accepted = 0;
    for (const std::string& finding : findings) {
      // An accepted finding is still printed, with a mark; accepting changes only the count and
      // the exit code.
      const bool known = IsAcceptedFinding(finding, settings.check.accept);
      accepted += known ? 1 : 0;
      std::cout << TerminalText(finding) << (known ? " (accepted)" : "") << "\n";
    }
    // Flushed so that the findings come before the count when both streams go to the same place.
    std::cout << std::flush;
    // Three findings with one accepted read ": 3 findings, 1 accepted"; none at all reads ": no
    // findings".
    std::cerr << "q7faalert check: account " << TerminalText(check.account) << ", year "
              << TerminalText(check.year)
              << ": " << (findings.empty() ? "no" : std::to_string(findings.size()))
              << (findings.size() == 1 ? " finding" : " findings")
              << (accepted ? ", " + std::to_string(accepted) + " accepted" : "") << "\n";
    // One finding that is not accepted is enough for kExitFindings: 3 found and 2 accepted fails,
    // while 3 of 3, or 0 of 0, is kExitOk.
    return findings.size() == accepted ? kExitOk : kExitFindings;
  } catch (const Error& e) {
    std::cerr << "q7faalert check: error " << e.number() << ": " << TerminalText(e.description()) << "\n";
    return kExitFailed;
  }
}

}  // namespace q7
