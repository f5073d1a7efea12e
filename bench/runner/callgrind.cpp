/*
 * Runs a command under callgrind and reads the instruction total from the file it leaves.
 * CountInstructions builds the command line, checks the exit and hands the file to TotalOf.
 * Instructions then turns three such totals into a ratio and a row's note, taking a program count
 * of 0 to mean that nothing was counted.
 */
#include "runner/callgrind.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "runner/measure.h"
#include "runner/process.h"

namespace q7::bench {
namespace {

constexpr char kValgrind[] = "/usr/bin/valgrind";

// The total of a callgrind output file: its "totals:" (or older "summary:")
// line, the sum over the whole run.
uint64_t TotalOf(const std::string& path) {
  std::ifstream in(path);
  uint64_t total = 0;
  bool found = false;
  for (std::string line; std::getline(in, line);) {
    for (const char* key : {"totals: ", "summary: "}) {
      // Matches the key only at the start of a line; if both keys occur, the later line wins.
      if (line.rfind(key, 0) == 0) {
        total = std::stoull(line.substr(std::string(key).size()));
        found = true;
      }
    }
  }
  if (!found) throw std::runtime_error("callgrind left no total in " + path);
  return total;
}

std::string Millions(uint64_t count) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f M", static_cast<double>(count) / 1e6);
  return text;
}

}  // namespace

bool CallgrindInstalled() {
  std::ifstream probe(kValgrind);
  return probe.good();
}

uint64_t CountInstructions(const std::vector<std::string>& argv, const std::string& outFile,
                           bool floorSpan) {
  std::vector<std::string> command = {kValgrind, "--tool=callgrind", "--callgrind-out-file=" + outFile};
  if (floorSpan) command.push_back("--collect-atstart=no");
  command.insert(command.end(), argv.begin(), argv.end());
  // An earlier run's file goes first, so a run that writes none ends in TotalOf's throw and not in
  // an old total.
  std::remove(outFile.c_str());
  CheckExit(RunMeasured(command), "callgrind " + argv[0]);
  return TotalOf(outFile);
}

double Instructions::Ratio() const {
  // Subtracts as doubles: unsigned, a program count below the unit's would wrap to a huge number.
  return static_cast<double>(floor) / (static_cast<double>(program) - static_cast<double>(unit));
}

std::string Instructions::Note() const {
  if (program == 0) return "";
  return "instructions " + RatioText(Ratio()) + " (floor " + Millions(floor) + ", program " +
         Millions(program) + " − " + Millions(unit) + ")";
}

}  // namespace q7::bench
