#include <filesystem>
#include <iostream>

#include "host/commands.h"
#include "host/database_files.h"
#include "host/host_env.h"
#include "platform/error.h"

namespace q7 {

int RunInitCommand(const Arguments& args) {
  const std::string account = args.Option("account"), year = args.Option("year");
  if (args.positional.size() != 1 || account.empty() != year.empty()) {
    std::cerr << "usage: q7faalert init DIR [--account A --year Y] [--config FILE]\n";
    return kExitUsage;
  }
  const std::string& dir = args.positional[0];
  try {
    const Settings settings = LoadHostSettings(args.Option("config"));
    // An account can be added beside an existing system database; the
    // existing file itself is never touched.
    if (account.empty() || !std::filesystem::exists(SystemDatabasePath(dir))) {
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
