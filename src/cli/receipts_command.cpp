// `q7faalert receipts --listen HOST:PORT`: the receiver of Kannel's delivery
// reports, recording each on its notice's ledger row until SIGTERM or SIGINT.
// Everything it needs is checked before it listens: the settings, the
// address, the ledger and its receipt columns.
#include <iostream>

#include "cli/commands.h"
#include "cli/ledger_database.h"
#include "cli/stop_signals.h"
#include "hosting/host_env.h"
#include "platform/error.h"
#include "platform/terminal_text.h"
#include "receipts/ledger_receipts.h"
#include "receipts/report_receiver.h"

namespace q7 {
namespace {

void TellCounts(const ReceiverCounts& counts) {
  std::cerr << "q7faalert receipts: stopped: " << counts.recorded << " recorded, " << counts.stale
            << " already recorded or sent again since, " << counts.held << " held for their row ("
            << counts.dropped << " dropped), " << counts.refused << " refused, " << counts.malformed
            << " malformed, " << counts.failed << " not recorded\n";
}

}  // namespace

int RunReceiptsCommand(const Arguments& args) {
  if (!args.positional.empty()) return UsageError("receipts", "no operands, only --listen HOST:PORT");
  if (args.Option("listen").empty()) return UsageError("receipts", "--listen HOST:PORT is needed");
  try {
    const Settings settings = LoadHostSettings(args.Option("config"));
    const ListenAddress address = ParseListenAddress(args.Option("listen"));
    LedgerDatabase ledger(settings, "receipts");
    LedgerReceipts recorder(ledger.cn());
    recorder.ProveColumns();
    ReportHandler handler(recorder, settings.delivery.receipt_key, Clock::System(), std::cerr);
    ReportReceiver receiver(handler);
    receiver.Listen(address);
    std::cerr << "q7faalert receipts: listening on " << receiver.Address() << "\n" << std::flush;
    StopSignals stop;
    receiver.Serve(stop);
    TellCounts(handler.counts());
    return kExitOk;
  } catch (const Error& e) {
    std::cerr << "q7faalert receipts: " << TerminalText(e.description()) << "\n";
    return kExitFailed;
  }
}

}  // namespace q7
