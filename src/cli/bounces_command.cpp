// `q7faalert bounces MAILDIR`: the bounces in the bounce address's Maildir
// recorded on their notices' ledger rows; one line on stdout says how many
// were recorded and how many stay in new/ for a person.
#include <iostream>

#include "cli/commands.h"
#include "cli/ledger_database.h"
#include "hosting/host_env.h"
#include "platform/error.h"
#include "platform/terminal_text.h"
#include "receipts/bounce_folder.h"
#include "receipts/ledger_receipts.h"

namespace q7 {

int RunBouncesCommand(const Arguments& args) {
  if (args.positional.size() != 1) return UsageError("bounces", "one Maildir");
  try {
    const Settings settings = LoadHostSettings(args.Option("config"));
    LedgerDatabase ledger(settings, "bounces");
    LedgerReceipts recorder(ledger.cn());
    recorder.ProveColumns();
    const BounceCounts counts =
        ReadBounces(args.positional[0], settings.delivery.receipt_key, recorder, Clock::System(), std::cerr);
    std::cout << "bounces: " << counts.recorded << " recorded, " << counts.known << " known before, "
              << counts.later << " waiting for their rows, " << counts.unmatched << " left in new/\n";
    return kExitOk;
  } catch (const Error& e) {
    std::cerr << "q7faalert bounces: " << TerminalText(e.description()) << "\n";
    return kExitFailed;
  }
}

}  // namespace q7
