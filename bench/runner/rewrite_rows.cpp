// The recipient filter parsed and written anew: filters of about 1,000,000
// bytes that the filter grammar accepts (a literal list, alone or behind
// functions nested 16 deep), per MiB, against the same request without a
// filter. Bare SQLite preparing the written condition is the floor.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "runner/rows.h"

namespace q7::bench {
namespace {

constexpr size_t kFilterBytes = 1000000;
constexpr double kMib = 1024.0 * 1024.0;
constexpr char kChannelsOff[] = "mail=\"\" sms=\"\" infocenter=\"\"";

struct RewriteShape {
  const char* name;
  int depth;  // lower(upper(...)) calls around the column
};

// The column inside `depth` alternating lower/upper calls.
std::string Operand(int depth, const std::string& column) {
  std::string operand;
  for (int i = 0; i < depth; ++i) operand += i % 2 ? "upper(" : "lower(";
  return operand + column + std::string(depth, ')');
}

// A list, not a chain of ORs: the engine's expression depth stays that of
// one term. `column` is the request's column, or a literal for the floor's
// statement, which has no table.
std::string Filter(const RewriteShape& shape, const std::string& column) {
  std::string filter = Operand(shape.depth, column) + " not in (";
  for (int i = 0; filter.size() < kFilterBytes; ++i) filter += "'t" + std::to_string(i) + "',";
  return filter + "'end')";
}

std::string Flag(const std::string& result) {
  const size_t at = result.find("success=\"");
  return at == std::string::npos ? "?" : result.substr(at + 9, result.find('"', at + 9) - at - 9);
}

}  // namespace

void RewriteRows(Bench& bench) {
  const BenchData& unit = *bench.unit;
  const std::string base = unit.WriteRequest("rewrite-base", kChannelsOff);
  for (const RewriteShape shape : {RewriteShape{"a literal list", 0},
                                   RewriteShape{"a literal list behind 16 nested calls", 16}}) {
    std::fprintf(stderr, "recipient filter written anew, %s\n", shape.name);
    const std::string filter = Filter(shape, "a.cUser_Id");
    const std::string request = unit.dir() + "/rewrite.xml";
    {
      std::ifstream in(base);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::string empty = "filter=\"\"";
      text.replace(text.find(empty), empty.size(), "filter=\"" + filter + "\"");
      std::ofstream out(request, std::ios::trunc);
      out << text;
    }
    const std::string statement = unit.dir() + "/rewrite.sql";
    {
      std::ofstream out(statement, std::ios::trunc);
      out << "SELECT 1 WHERE " << Filter(shape, "'u1'");
    }
    const double mib = static_cast<double>(filter.size()) / kMib;
    const std::string answer = Flag(RunAlert(bench, unit, request, "").out);
    Samples program, baseline, floor;
    for (int i = 0; i < bench.reps; ++i) {
      program.runs.push_back(RunAlert(bench, unit, request, answer).cost);
      baseline.runs.push_back(RunAlert(bench, unit, base, "0").cost);
      floor.runs.push_back(RunFloor({Floor(bench, "sqlite_prepare"), statement}));
      std::fprintf(stderr, ".");
    }
    const double programPerMib = (program.Wall() - baseline.Wall()) / mib;
    const double floorPerMib = floor.Wall() / mib;
    char note[160];
    std::snprintf(note, sizeof note, "peak RSS +%.1f MiB per MiB; result flag %s",
                  (program.PeakRss() - baseline.PeakRss()) / mib, answer.c_str());
    bench.table.Add({std::string("recipient filter written anew, ") + shape.name + ", per MiB",
                     SecondsText(programPerMib), SecondsText(floorPerMib),
                     RatioText(floorPerMib / programPerMib), "linear", note});
  }
}

}  // namespace q7::bench
