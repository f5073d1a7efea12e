/*
 * Counts a command's write, sync and rename calls by running it under strace and reading back the
 * summary table that strace leaves in a file. Each run yields one map from call name to count, and
 * a name without an entry reads as zero. A row gathers three such maps in a Syscalls, whose Note
 * sets the program's own share beside the floor's.
 */
#include "runner/syscalls.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runner/process.h"

namespace q7::bench {
namespace {

constexpr char kStrace[] = "/usr/bin/strace";
constexpr char kTraced[] =
    "trace=write,writev,pwrite64,pwritev,fsync,fdatasync,sync_file_range,rename,renameat,renameat2";

// The rows of `strace -c`'s table: "% time seconds usecs/call calls [errors] syscall".
SyscallCounts ReadSummary(const std::string& path) {
  std::ifstream in(path);
  SyscallCounts counts;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    // Drops the heading and the dashed rules, whose first word is no number. The errors column may
    // be missing, so the name is taken from the end, while the calls are the fourth word either
    // way.
    if (words.size() < 5 || words[0].find_first_not_of("0123456789.") != std::string::npos) continue;
    if (words.back() == "total") continue;
    counts[words.back()] += std::stoull(words[3]);
  }
  return counts;
}

uint64_t Of(const SyscallCounts& counts, const std::string& name) {
  const auto found = counts.find(name);
  return found == counts.end() ? 0 : found->second;
}

// The channel's own calls: the program's less those of the same run with
// every channel off (start, databases, logs), never below zero.
uint64_t Own(const Syscalls& s, const std::string& name) {
  // The counts are unsigned, so a plain 2 − 3 would wrap to a huge number.
  const uint64_t program = Of(s.program, name), unit = Of(s.unit, name);
  return program > unit ? program - unit : 0;
}

std::string Grouped(uint64_t count) {
  std::string digits = std::to_string(count);
  // Works from the right: 1234567 gets commas at 4 and then 1, giving "1,234,567". The signed
  // index lets numbers under four digits skip the loop.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

}  // namespace

bool StraceInstalled() {
  std::ifstream probe(kStrace);
  return probe.good();
}

SyscallCounts CountSyscalls(const std::vector<std::string>& argv, const std::string& outFile) {
  std::vector<std::string> command = {kStrace, "-f", "-c", "-e", kTraced, "-o", outFile};
  command.insert(command.end(), argv.begin(), argv.end());
  CheckExit(RunMeasured(command), "strace " + argv[0]);
  return ReadSummary(outFile);
}

std::string Syscalls::Note(const std::vector<std::string>& durable) const {
  if (program.empty()) return "";
  std::string note = "syscalls (program − channels off / floor):";
  const char* separator = " ";
  for (const std::string& name : durable) {
    const uint64_t own = Own(*this, name), floorCalls = Of(floor, name);
    note += separator + name + " " + Grouped(own) + "/" + Grouped(floorCalls) +
            (own == floorCalls ? "" : " ≠ floor");
    separator = ", ";
  }
  return note + separator + "write " + Grouped(Own(*this, "write")) + "/" + Grouped(Of(floor, "write"));
}

}  // namespace q7::bench
