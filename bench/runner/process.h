#pragma once
// Running one program of a measurement and what it cost.
#include <string>
#include <vector>

namespace q7::bench {

struct Cost {
  double wall_s = 0;       // from start to exit, or the floor's own figure
  double cpu_s = 0;        // user + system of the process, or the floor's own figure
  double peak_rss_mib = 0; // the process's largest resident set
};

struct Finished {
  Cost cost;
  int exit_code = -1;
  std::string out;  // what it printed on stdout
  std::string err;  // and on stderr
};

// Runs `argv` (argv[0] a path) with stdin from /dev/null and waits for it.
// The cost is measured from outside: wall clock around fork and exit, CPU
// and peak memory from the kernel's accounting of the child.
Finished RunMeasured(const std::vector<std::string>& argv);

// Runs a floor: as RunMeasured, but wall and CPU time are the figures the
// floor printed for its work alone. Throws std::runtime_error when the
// program fails or prints no figures.
Cost RunFloor(const std::vector<std::string>& argv);

// Throws std::runtime_error with the program's output unless it exited 0.
void CheckExit(const Finished& finished, const std::string& what);

}  // namespace q7::bench
