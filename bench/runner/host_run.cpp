/*
 * Runs the host's alert command and the floor programs for the benchmark rows, either timed or
 * under callgrind or strace. The timed runs share one path that resets the data, starts the host
 * and checks its exit code and answer. The counting runs build the same command line but leave the
 * answer unchecked, and yield zero or empty counts when their tool is switched off.
 */
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "runner/callgrind.h"
#include "runner/rows.h"

namespace q7::bench {
namespace {

std::vector<std::string> AlertArgv(const Bench& bench, const BenchData& data,
                                   const std::string& request) {
  return {bench.paths.host, "alert", request, "--config", data.Config()};
}

// An empty `success` skips the check of the answer, and an empty `logs` leaves out --logs. The
// reset comes first so that messages from an earlier run don't add to this one.
Finished RunHost(const Bench& bench, const BenchData& data, const std::string& request,
                 const std::string& success, const std::string& logs) {
  data.Reset();
  std::vector<std::string> argv = AlertArgv(bench, data, request);
  if (!logs.empty()) argv.insert(argv.end(), {"--logs", logs});
  Finished run = RunMeasured(argv);
  CheckExit(run, "q7faalert alert " + request);
  if (!success.empty() && run.out.find("success=\"" + success + "\"") == std::string::npos) {
    throw std::runtime_error("q7faalert alert " + request + " answered " + run.out + run.err);
  }
  return run;
}

}  // namespace

Finished RunAlert(const Bench& bench, const BenchData& data, const std::string& request,
                  const std::string& success) {
  return RunHost(bench, data, request, success, "");
}

Finished RunAlertWithLogs(const Bench& bench, const BenchData& data, const std::string& request) {
  return RunHost(bench, data, request, "1", data.dir() + "/logs.json");
}

// The three strings are joined without a separator. A missing key throws, as does a file that
// isn't valid JSON.
std::string RunAlertForLogs(const Bench& bench, const BenchData& data, const std::string& request) {
  const std::string path = data.dir() + "/logs.json";
  RunHost(bench, data, request, "1", path);
  std::ifstream in(path);
  const auto logs = nlohmann::json::parse(in);
  return logs.at("SmsString").get<std::string>() + logs.at("MailString").get<std::string>() +
         logs.at("sInfoString").get<std::string>();
}

uint64_t AlertInstructions(const Bench& bench, const BenchData& data, const std::string& request) {
  if (!bench.callgrind) return 0;
  data.Reset();
  return CountInstructions(AlertArgv(bench, data, request), bench.paths.work + "/callgrind.out");
}

// Passing true limits the count to the floor clock's span. Nothing is reset here, so the caller
// prepares the floor's input.
uint64_t FloorInstructions(const Bench& bench, const std::vector<std::string>& argv) {
  if (!bench.callgrind) return 0;
  return CountInstructions(argv, bench.paths.work + "/callgrind.out", true);
}

SyscallCounts AlertSyscalls(const Bench& bench, const BenchData& data, const std::string& request) {
  if (!bench.strace) return {};
  data.Reset();
  return CountSyscalls(AlertArgv(bench, data, request), bench.paths.work + "/strace.out");
}

SyscallCounts FloorSyscalls(const Bench& bench, const std::vector<std::string>& argv) {
  if (!bench.strace) return {};
  return CountSyscalls(argv, bench.paths.work + "/strace.out");
}

// Matches don't overlap: "aa" in "aaaa" is found at 0 and 2, giving 2. `key` must not be empty, or
// the search would never advance.
size_t CountItems(const std::string& logs, const std::string& key) {
  size_t count = 0;
  for (size_t at = logs.find(key); at != std::string::npos; at = logs.find(key, at + key.size())) {
    ++count;
  }
  return count;
}

std::string Floor(const Bench& bench, const std::string& name) {
  return bench.paths.floors + "/q7floor_" + name;
}

}  // namespace q7::bench
