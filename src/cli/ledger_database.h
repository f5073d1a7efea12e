#pragma once
// The system database that `receipts` and `bounces` record into: [delivery]
// ledger_database, opened once the settings say receipts are on.
#include <string>

#include "platform/database/connection.h"
#include "platform/settings.h"

namespace q7 {

class LedgerDatabase {
 public:
  // Throws Error 5 naming the key when [delivery] receipts is off or
  // ledger_database is empty (for `command`'s message), and the open's
  // errors.
  LedgerDatabase(const Settings& settings, const std::string& command);
  Connection& cn() { return cn_; }

 private:
  Connection cn_;
};

}  // namespace q7
