#pragma once
// Instruction counts under valgrind's callgrind, beside the times: on a
// shared machine without hardware counters they are the figure that noise
// does not move. They count user space only: what the kernel does for a
// write or a sync is in the times, not in the counts, so a floor that is
// mostly system calls counts few.
#include <cstdint>
#include <string>
#include <vector>

namespace q7::bench {

// True when valgrind can be started.
bool CallgrindInstalled();

// The instructions `argv` runs under callgrind (its exit code checked). With
// `floorSpan`, only those between the floor clock's start and its report.
// Throws std::runtime_error when the run fails or leaves no count.
uint64_t CountInstructions(const std::vector<std::string>& argv, const std::string& outFile,
                           bool floorSpan = false);

// A channel's counts: the program, the run it is measured against, the floor.
struct Instructions {
  uint64_t program = 0;
  uint64_t unit = 0;
  uint64_t floor = 0;
  // floor ÷ (program − unit).
  double Ratio() const;
  // "instructions 0.93 (floor 12.3 M, program 20.1 M − 6.8 M)" for a row's note; "" when
  // nothing was counted.
  std::string Note() const;
};

}  // namespace q7::bench
