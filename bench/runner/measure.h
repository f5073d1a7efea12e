#pragma once
// Repeated measurements and their medians; the table that `make bench` prints.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "runner/process.h"

namespace q7::bench {

struct Samples {
  std::vector<Cost> runs;
  double Wall() const;
  double Cpu() const;
  double PeakRss() const;
};

// A channel's measurement: the program on the row's data, the same program
// on a 1 x 1 run of the same request, and the floor.
struct Trio {
  Samples program;
  Samples unit;
  Samples floor;
  // floor ÷ (program − unit), in wall or CPU time.
  double WallRatio() const;
  double CpuRatio() const;
};

// Runs program, unit and floor in turn, `reps` times over.
Trio Interleave(int reps, const std::function<Cost()>& program, const std::function<Cost()>& unit,
                const std::function<Cost()>& floor);

struct TableRow {
  std::string workload;
  std::string program;  // median
  std::string floor;    // median
  std::string ratio;
  std::string target;
  std::string note;
};

class Table {
 public:
  void Add(TableRow row);
  // A row that could not be measured: why, in its note.
  void Skip(const std::string& workload, const std::string& target, const std::string& why);
  void Print(std::ostream& out) const;

 private:
  std::vector<TableRow> rows_;
};

std::string SecondsText(double seconds);
std::string RatioText(double ratio);
std::string MibText(double mib);

}  // namespace q7::bench
