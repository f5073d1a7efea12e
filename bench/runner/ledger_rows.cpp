// The notice ledger's cost ([delivery] once_per_period): the SMS outbox row
// (100 operators × 1,000 assets) and the Maildir row (1,000 operators × 10
// assets) with the ledger on, against the same runs with it off. Each run
// starts from the generated system database, so the ledger is empty and
// every notice is written: the ledger's most expensive run. The ratio is
// on ÷ off (target ≤ 1.10); the note adds a rerun in which every notice was
// already sent.
#include <cstdio>
#include <stdexcept>

#include "runner/callgrind.h"
#include "runner/rows.h"

namespace q7::bench {
namespace {

constexpr char kSmsOnly[] = "sms=\"checked\"";
constexpr char kMailOnly[] = "mail=\"checked\"";

Delivery WithLedger(bool on) {
  Delivery delivery;
  delivery.oncePerPeriod = on;
  return delivery;
}

Cost RunWith(const Bench& bench, const BenchData& data, const std::string& request, bool ledger,
             const std::string& success = "1") {
  data.WriteConfig(WithLedger(ledger));
  return RunAlert(bench, data, request, success).cost;
}

// The run with the ledger on after one that told everything: the ledger is
// read, every notice skipped, nothing told (outcome 0).
Cost RerunWithLedger(const Bench& bench, const BenchData& data, const std::string& request) {
  data.WriteConfig(WithLedger(true));
  RunAlert(bench, data, request);
  data.KeepSystemDbAsGenerated();
  return RunAlert(bench, data, request, "0").cost;
}

void LedgerRow(Bench& bench, const BenchData& data, const std::string& request,
               const std::string& workload) {
  const Trio trio = Interleave(
      bench.reps, [&] { return RunWith(bench, data, request, true); },
      // No 1 × 1 run: the two runs share every fixed cost.
      [] { return Cost{}; }, [&] { return RunWith(bench, data, request, false); });
  // Instructions of the same two runs, which a busy machine does not move.
  std::string counted;
  if (bench.callgrind) {
    data.WriteConfig(WithLedger(true));
    const uint64_t on = AlertInstructions(bench, data, request);
    data.WriteConfig(WithLedger(false));
    const uint64_t off = AlertInstructions(bench, data, request);
    if (off) counted = "; instructions on ÷ off " + RatioText(static_cast<double>(on) / off);
  }
  const double wallRatio = trio.program.Wall() / trio.floor.Wall();
  const double cpuRatio = trio.program.Cpu() / trio.floor.Cpu();
  const Cost rerun = RerunWithLedger(bench, data, request);
  data.WriteConfig(Delivery{});
  bench.table.Add({workload, SecondsText(trio.program.Wall()), SecondsText(trio.floor.Wall()),
                   RatioText(wallRatio), "≤ 1.10",
                   "floor: the same run with the ledger off; CPU on ÷ off " + RatioText(cpuRatio) +
                       counted + "; rerun with every notice already sent " +
                       SecondsText(rerun.wall_s)});
}

}  // namespace

void LedgerRows(Bench& bench) {
  std::fprintf(stderr, "ledger, SMS 100 × 1,000: generating\n");
  {
    BenchData data(bench.paths, "ledger-sms", Shape{100, 1000});
    const std::string request = data.WriteRequest(
        "sms-file", kSmsOnly, "<Sms server=\"file:" + data.SmsOutbox() + "\"/>");
    LedgerRow(bench, data, request, "SMS file:DIR outbox, 100,000 lines, ledger on");
  }
  std::fprintf(stderr, "ledger, mail 1,000 × 10: generating\n");
  BenchData data(bench.paths, "ledger-mail", Shape{1000, 10});
  LedgerRow(bench, data, data.WriteRequest("mail", kMailOnly), "Maildir, 1,000 mails, ledger on");
}

}  // namespace q7::bench
