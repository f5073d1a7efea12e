/*
 * Opens a connection to the ledger database once the delivery settings have passed their checks;
 * the constructor either leaves it open or throws.
 */
#include "cli/ledger_database.h"

#include "platform/error.h"

namespace q7 {
namespace {

const Settings& Checked(const Settings& settings, const std::string& command) {
  if (!settings.delivery.receipts) {
    throw Error(errnum::kInvalidArgument,
                "[delivery] receipts is false: " + command + " records receipts only when it is true");
  }
  if (settings.delivery.ledger_database.empty()) {
    throw Error(errnum::kInvalidArgument,
                "[delivery] ledger_database is empty: give the system database's connection text, e.g. "
                "Provider=SQLite;Data Source=/srv/q7;Initial Catalog=ZKSystem");
  }
  return settings;
}

}  // namespace

// Checked hands back the settings it was given, so it can run in the initializer list and throw
// before cn_ is built.
LedgerDatabase::LedgerDatabase(const Settings& settings, const std::string& command)
    : cn_(Checked(settings, command)) {
  cn_.SetConnectionString(settings.delivery.ledger_database);
  cn_.Open();
}

}  // namespace q7
