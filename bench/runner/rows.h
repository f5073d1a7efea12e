#pragma once
// The rows of `make bench`. Each row builds or reuses its generated data,
// measures the host against its floor and adds its line to the table.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/bench_data.h"
#include "runner/measure.h"
#include "runner/syscalls.h"

namespace q7::bench {

struct Bench {
  Paths paths;
  int reps = 5;
  // Instruction counts beside the times (valgrind installed, no --no-callgrind).
  bool callgrind = false;
  // System-call counts beside the floors (strace installed, no --no-strace).
  bool strace = false;
  Table table;
  // One operator and one asset: the 1 x 1 run of every row's request.
  std::unique_ptr<BenchData> unit;
};

// Runs the host's alert on `request` after `data.Reset()`, and checks that it
// exits 0 with the result flag `success` (any flag for ""). Throws
// std::runtime_error when not.
Finished RunAlert(const Bench& bench, const BenchData& data, const std::string& request,
                  const std::string& success = "1");
// The same with `--logs DATA_DIR/logs.json`.
Finished RunAlertWithLogs(const Bench& bench, const BenchData& data, const std::string& request);
// The same, writing the run's log strings; returns them one after another.
std::string RunAlertForLogs(const Bench& bench, const BenchData& data, const std::string& request);
// The instructions of the same run under callgrind, and of a floor's work;
// 0 when the bench counts none.
uint64_t AlertInstructions(const Bench& bench, const BenchData& data, const std::string& request);
uint64_t FloorInstructions(const Bench& bench, const std::vector<std::string>& argv);
// The write, sync and rename calls of the same run and of a floor; empty when
// the bench counts none.
SyscallCounts AlertSyscalls(const Bench& bench, const BenchData& data, const std::string& request);
SyscallCounts FloorSyscalls(const Bench& bench, const std::vector<std::string>& argv);
// How often `key` stands in `logs`.
size_t CountItems(const std::string& logs, const std::string& key);
std::string Floor(const Bench& bench, const std::string& name);

void FixedCostRow(Bench& bench);
void MessageCentreRows(Bench& bench);
void SmsRows(Bench& bench);
void MailRows(Bench& bench);
void ParseRows(Bench& bench);
void PasswordRow(Bench& bench);
void OdbcRow(Bench& bench);
void RewriteRows(Bench& bench);
void LedgerRows(Bench& bench);

}  // namespace q7::bench
