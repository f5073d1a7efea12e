// The message centre against one prepared INSERT committed per operator, as
// the run commits, at three sizes (the cost per message stays flat), its
// peak memory at a million messages, and a run's fixed cost.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "runner/callgrind.h"
#include "runner/rows.h"

namespace q7::bench {
namespace {

constexpr char kInfoCentreOnly[] = "infocenter=\"checked\"";
constexpr double kMib = 1024.0 * 1024.0;

// Read from the resource file so that the insert floor gets its title from there instead of a copy
// kept here. A missing file or key throws.
std::string AlertTitle(const Bench& bench) {
  std::ifstream in(bench.paths.source + "/resources/en-US.json");
  return nlohmann::json::parse(in).at("Q7.CW.FA.GDZCSQL_Res.15457").get<std::string>();
}

// Gives -1 when the database cannot be opened or queried, which no expected count equals, so the
// caller's comparison catches that as well. Both closing calls accept a null handle.
long MessageCount(const std::string& systemDb) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(systemDb.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* count = nullptr;
  long rows = -1;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM UA_Message", -1, &count, nullptr) == SQLITE_OK &&
      sqlite3_step(count) == SQLITE_ROW) {
    rows = sqlite3_column_int64(count, 0);
  }
  sqlite3_finalize(count);
  sqlite3_close(db);
  return rows;
}

// The insert floor's command on a fresh copy of the generated system database.
std::vector<std::string> InsertFloorArgv(const Bench& bench, const BenchData& data,
                                         const std::string& title, bool perOperator) {
  // Every call makes a new copy, so the command must be built again for each run: a floor run
  // twice on one copy would insert into a database that already holds its rows.
  const std::string db = data.FreshSystemDbCopy("floor");
  std::vector<std::string> argv = {Floor(bench, "sqlite_insert"), db, data.ReceiversFile(),
                                   data.CardsFile(), title, kAccount, kYear};
  // With this last argument the floor commits per operator; without it, all inserts share one
  // transaction.
  if (perOperator) argv.push_back("per-operator");
  return argv;
}

Cost InsertFloor(const Bench& bench, const BenchData& data, const std::string& title,
                 bool perOperator = true) {
  return RunFloor(InsertFloorArgv(bench, data, title, perOperator));
}

// Under callgrind a run takes some fifty times as long: the largest side is
// left to its times.
constexpr int kLargestCountedSide = 300;

// Measures one size and adds its rows; the extra reference and memory rows belong to side 1000
// alone. The unit here is a 1 × 1 run on bench.unit with the channel on, so subtracting it removes
// the fixed cost of a run.
void MessageCentreRow(Bench& bench, int side, const std::string& title) {
  const std::string label = std::to_string(side) + " × " + std::to_string(side);
  std::fprintf(stderr, "message centre %s: generating\n", label.c_str());
  BenchData data(bench.paths, "mc" + std::to_string(side), Shape{side, side});
  const std::string request = data.WriteRequest("infocentre", kInfoCentreOnly);
  const std::string unitRequest = bench.unit->WriteRequest("infocentre", kInfoCentreOnly);
  const long messages = static_cast<long>(side) * side;
  // An untimed run whose stored messages are counted before anything is timed, so a run that
  // stored too few or too many never reaches the table.
  RunAlert(bench, data, request);
  if (MessageCount(data.SystemDb()) != messages) {
    throw std::runtime_error("the message centre run did not store " + std::to_string(messages) +
                             " messages");
  }
  const Trio trio = Interleave(
      bench.reps, [&] { return RunAlert(bench, data, request).cost; },
      [&] { return RunAlert(bench, *bench.unit, unitRequest).cost; },
      [&] { return InsertFloor(bench, data, title); });
  // At side 300, a program time of 1.0 s and a unit time of 0.1 s give 0.9 s / 90,000 = 10 µs per
  // message. The floor's figure in the note has nothing subtracted.
  const double perMessage = (trio.program.Wall() - trio.unit.Wall()) / static_cast<double>(messages);
  char note[128];
  std::snprintf(note, sizeof note, "%.2f µs per message (floor %.2f µs); CPU-time ratio %.2f",
                perMessage * 1e6, trio.floor.Wall() / static_cast<double>(messages) * 1e6,
                trio.CpuRatio());
  Instructions counted;
  if (side <= kLargestCountedSide) {
    counted.program = AlertInstructions(bench, data, request);
    counted.unit = AlertInstructions(bench, *bench.unit, unitRequest);
    // The command is built anew here too, so the counted floor starts from a fresh copy like the
    // timed ones.
    counted.floor = FloorInstructions(bench, InsertFloorArgv(bench, data, title, true));
  }
  bench.table.Add({"message centre, " + label + ", vs inserts committed per operator", SecondsText(trio.program.Wall()),
                   SecondsText(trio.floor.Wall()), RatioText(trio.WallRatio()),
                   side == 1000 ? "≥ 0.9" : "flat µs/message",
                   note + (counted.program ? "; " + counted.Note() : std::string())});
  if (side != 1000) return;
  // The same inserts in one transaction, as a reference: what the commits
  // per operator cost.
  Samples once;
  // Runs after the interleaved turns, not among them, and reuses their program and unit medians.
  // Its ratios are therefore worked out by hand below, in the form Trio uses: floor ÷ (program −
  // unit).
  for (int i = 0; i < bench.reps; ++i) once.runs.push_back(InsertFloor(bench, data, title, false));
  bench.table.Add({"message centre, 1000 × 1000, vs the inserts committed once (reference)",
                   SecondsText(trio.program.Wall()), SecondsText(once.Wall()),
                   RatioText(once.Wall() / (trio.program.Wall() - trio.unit.Wall())), "—",
                   "CPU-time ratio " + RatioText(once.Cpu() / (trio.program.Cpu() - trio.unit.Cpu()))});
  const double logsMib = static_cast<double>(data.MessageCentreLogBytes()) / kMib;
  // The limit grows with the log strings: 200 MiB of them allow 232 MiB, and a peak of 174 MiB
  // then shows as 0.75. Lower is better in this row, unlike the time ratios.
  const double bound = logsMib + 32;
  // The buffer can be used again because the row added earlier holds its text in a string of its
  // own.
  std::snprintf(note, sizeof note, "log strings %.1f MiB + 32 MiB = %.1f MiB; unit run %.1f MiB",
                logsMib, bound, trio.unit.PeakRss());
  bench.table.Add({"peak RSS, 1,000,000 messages", MibText(trio.program.PeakRss()),
                   MibText(trio.floor.PeakRss()), RatioText(trio.program.PeakRss() / bound),
                   "≤ 1.00 of bound", note});
  // The logs file is written from the log strings themselves, as they stand.
  Samples logged;
  for (int i = 0; i < bench.reps; ++i) logged.runs.push_back(RunAlertWithLogs(bench, data, request).cost);
  // Held to the same bound as the run without --logs, so writing the file may not cost a second
  // copy of the strings.
  bench.table.Add({"peak RSS, 1,000,000 messages with --logs", MibText(logged.PeakRss()),
                   MibText(trio.floor.PeakRss()), RatioText(logged.PeakRss() / bound), "≤ 1.00 of bound",
                   std::string(note) + "; wall " + SecondsText(logged.Wall())});
}

}  // namespace

void MessageCentreRows(Bench& bench) {
  const std::string title = AlertTitle(bench);
  // The title is the same for all sizes and is read once. The per-message cost in the three notes
  // is what shows whether it stays flat.
  for (int side : {100, 300, 1000}) MessageCentreRow(bench, side, title);
}

// Here the 1 × 1 run is itself the thing measured, so no unit is subtracted and the two sides take
// turns in a loop of their own instead of through Interleave.
void FixedCostRow(Bench& bench) {
  const BenchData& unit = *bench.unit;
  const std::string request = unit.WriteRequest("infocentre", kInfoCentreOnly);
  // Untimed, so that the first measured run is not also the first run of this request.
  RunAlert(bench, unit, request);
  Samples program, floor;
  for (int i = 0; i < bench.reps; ++i) {
    program.runs.push_back(RunAlert(bench, unit, request).cost);
    // A whole process, as a run is: the floor's start counts too.
    const std::string db = unit.FreshSystemDbCopy("floor");
    Finished run = RunMeasured({Floor(bench, "fixed_cost"), unit.AccountDb(), db});
    CheckExit(run, "q7floor_fixed_cost");
    floor.runs.push_back(run.cost);
    std::fprintf(stderr, ".");
  }
  // A plain quotient: a floor of 40 ms against a program of 50 ms gives 0.80, just on the target.
  bench.table.Add({"fixed cost: one 1 × 1 run (open, attach, insert, PBKDF2)",
                   SecondsText(program.Wall()), SecondsText(floor.Wall()),
                   RatioText(floor.Wall() / program.Wall()), "≥ 0.8",
                   "ratio = floor ÷ program; peak RSS " + MibText(program.PeakRss())});
}

}  // namespace q7::bench
