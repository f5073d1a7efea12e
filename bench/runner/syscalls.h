#pragma once
// The durable work of a run and of its floor, counted: the system calls that
// write, sync and rename, under strace. A floor only says what a row is worth
// when it makes the same syncs and renames as the program; the row's note
// shows both counts and marks a difference, so a floor that drifts from the
// run (a sync the run gained, a rename the floor skips) shows in the table.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace q7::bench {

// True when strace can be started.
bool StraceInstalled();

// Calls per system call name of `argv` and its children, for the calls that
// write, sync or rename. Throws std::runtime_error when the run fails.
using SyscallCounts = std::map<std::string, uint64_t>;
SyscallCounts CountSyscalls(const std::vector<std::string>& argv, const std::string& outFile);

// A channel's counts: the program, the same run with every channel off, the
// floor.
struct Syscalls {
  SyscallCounts program, unit, floor;
  // "syscalls (program − channels off / floor): fdatasync 1/1, write 100,000/100,001"
  // for the calls in `durable` (and the writes), with " ≠ floor" after a
  // durable call whose counts differ; "" when nothing was counted.
  std::string Note(const std::vector<std::string>& durable) const;
};

}  // namespace q7::bench
