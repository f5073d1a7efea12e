/*
 * Creates the system database in a folder and, when an account and year are given, that account's
 * database as well. Usage faults are settled before the settings are loaded or a file is made; a
 * later Error is printed with its number and becomes the failed exit code. The system database
 * comes first, and nothing here removes it if the account step then fails.
 */
#include <filesystem>
#include <iostream>

#include "cli/commands.h"
#include "cli/database_files.h"
#include "hosting/host_env.h"
#include "platform/error.h"

namespace q7 {
namespace {

// What is wrong with the command line, or "" when it can run.
std::string InitUsageFault(const Arguments& args) {
  const std::string account = args.Option("account"), year = args.Option("year");
  if (args.positional.empty()) return "the folder DIR is missing";
  if (args.positional.size() > 1) return "one folder only";
  // Account and year come as a pair or not at all, so the caller need only test account to know
  // that both are there.
  if (!account.empty() && year.empty()) return "--account needs --year";
  if (account.empty() && !year.empty()) return "--year needs --account";
  if (!account.empty() && !IsAccountName(account)) {
    return "--account must be letters, digits, _ or - (a connection can name no other account)";
  }
  if (!year.empty() && !IsYearName(year)) return "--year must be four digits";
  return "";
}

}  // namespace

int RunInitCommand(const Arguments& args) {
  const std::string fault = InitUsageFault(args);
  if (!fault.empty()) return UsageError("init", fault);
  const std::string account = args.Option("account"), year = args.Option("year");
  // InitUsageFault has refused anything but exactly one operand, so index 0 exists.
  const std::string& dir = args.positional[0];
  try {
    const Settings settings = LoadHostSettings(args.Option("config"));
    // An account can be added beside an existing system database; the
    // existing file itself is never touched.
    if (account.empty() || !std::filesystem::exists(SystemDatabasePath(dir))) {
      // Without an account this is called even when the file exists, which leaves the answer to
      // CreateSystemDatabase.
      CreateSystemDatabase(dir, settings);
      std::cout << "created " << SystemDatabasePath(dir) << "\n";
    }
    if (!account.empty()) {
      CreateAccountDatabase(dir, account, year);
      std::cout << "created " << AccountDatabasePath(dir, account, year) << "\n";
    }
    return kExitOk;
  } catch (const Error& e) {
    std::cerr << "q7faalert: error " << e.number() << ": " << e.description() << "\n";
    return kExitFailed;
  }
}

}  // namespace q7
