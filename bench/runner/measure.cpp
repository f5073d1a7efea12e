/*
 * Collects repeated runs, reduces them to medians and ratios, and prints the rows as an aligned
 * table. Interleave fills the three sample sets of a Trio, whose medians are worked out anew at
 * each call. Callers turn the figures into text and add them to a Table, which holds them until
 * Print. Progress goes to stderr, so the table's stream stays free of it.
 */
#include "runner/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <ostream>

namespace q7::bench {
namespace {

// Takes a copy because it sorts. An even count gives the mean of the middle two: 1, 2, 3, 10 give
// 2.5, so one slow run hardly counts. No values give 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each figure has its own median, so the wall and CPU medians may come from different runs.
template <class Pick>
double MedianOf(const std::vector<Cost>& runs, Pick pick) {
  std::vector<double> values;
  for (const Cost& cost : runs) values.push_back(pick(cost));
  return Median(std::move(values));
}

std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

double Samples::Wall() const { return MedianOf(runs, [](const Cost& c) { return c.wall_s; }); }
double Samples::Cpu() const { return MedianOf(runs, [](const Cost& c) { return c.cpu_s; }); }
double Samples::PeakRss() const { return MedianOf(runs, [](const Cost& c) { return c.peak_rss_mib; }); }

// With a floor of 0.9 s, a program of 1.2 s and a unit of 0.2 s this is 0.90. If the unit is as
// slow as the program, the result is infinite or negative, or NaN for 0 ÷ 0; RatioText handles
// these.
double Trio::WallRatio() const { return floor.Wall() / (program.Wall() - unit.Wall()); }
double Trio::CpuRatio() const { return floor.Cpu() / (program.Cpu() - unit.Cpu()); }

Trio Interleave(int reps, const std::function<Cost()>& program, const std::function<Cost()>& unit,
                const std::function<Cost()>& floor) {
  Trio trio;
  // One run of each per round, not three blocks, so a slow spell of the machine falls on all three
  // alike.
  for (int i = 0; i < reps; ++i) {
    trio.program.runs.push_back(program());
    trio.unit.runs.push_back(unit());
    trio.floor.runs.push_back(floor());
    std::cerr << "." << std::flush;
  }
  return trio;
}

void Table::Add(TableRow row) {
  std::cerr << " " << row.workload << ": " << row.program << " / " << row.floor << " -> "
            << row.ratio << (row.note.empty() ? "" : "  (" + row.note + ")") << std::endl;
  rows_.push_back(std::move(row));
}

void Table::Skip(const std::string& workload, const std::string& target, const std::string& why) {
  Add({workload, "—", "—", "—", target, why});
}

void Table::Print(std::ostream& out) const {
  const TableRow header{"workload", "program", "floor", "ratio", "target", "note"};
  std::vector<size_t> widths(6, 0);
  auto cells = [](const TableRow& r) {
    return std::vector<const std::string*>{&r.workload, &r.program, &r.floor, &r.ratio, &r.target, &r.note};
  };
  // Widths in characters, not bytes: the table holds "×" and "÷".
  auto width = [](const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
      // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the two
      // bytes of "×" have width 1.
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
  };
  for (const TableRow* row : {&header}) {
    for (size_t i = 0; i < 6; ++i) widths[i] = std::max(widths[i], width(*cells(*row)[i]));
  }
  for (const TableRow& row : rows_) {
    for (size_t i = 0; i < 6; ++i) widths[i] = std::max(widths[i], width(*cells(row)[i]));
  }
  auto print = [&](const TableRow& row) {
    out << "|";
    for (size_t i = 0; i < 6; ++i) {
      const std::string& text = *cells(row)[i];
      // Padded by hand, as setw would count bytes.
      out << " " << text << std::string(widths[i] - width(text), ' ') << " |";
    }
    out << "\n";
  };
  print(header);
  out << "|";
  // Two more dashes than the width, for the space on either side of a cell.
  for (size_t w : widths) out << std::string(w + 2, '-') << "|";
  out << "\n";
  for (const TableRow& row : rows_) print(row);
}

std::string SecondsText(double seconds) {
  if (seconds < 1) return Printed("%.1f ms", seconds * 1000);
  return Printed("%.3f s", seconds);
}

// A channel whose work is lost in the noise of its 1 x 1 run has no ratio.
std::string RatioText(double ratio) {
  // Written as !(ratio > 0) so that NaN is caught as well as zero and negative ratios.
  if (!(ratio > 0) || !std::isfinite(ratio)) return "— (within noise)";
  return Printed("%.2f", ratio);
}
std::string MibText(double mib) { return Printed("%.1f MiB", mib); }

}  // namespace q7::bench
