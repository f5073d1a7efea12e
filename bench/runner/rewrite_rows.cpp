// The statement rewrite: recipient filters of about 1,000,000 bytes made of
// nested and side-by-side Convert(decimal(p,s),x) calls, per MiB, against the
// same request without a filter. Bare SQLite preparing the same condition in
// its own dialect is the floor.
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
  int depth;  // Converts nested in one term of the list
};

// "Convert(decimal(18,2)," `depth` times, "1", and the closing brackets; or
// the same in SQLite's form.
std::string Term(int depth, bool rewritten) {
  std::string term;
  for (int i = 0; i < depth; ++i) term += rewritten ? "q7_decimal(" : "Convert(decimal(18,2),";
  term += "1";
  for (int i = 0; i < depth; ++i) term += rewritten ? ",18,2)" : ")";
  return term;
}

// A list, not a chain of ORs: the engine's expression depth stays that of
// one term.
std::string Filter(const RewriteShape& shape, bool rewritten) {
  std::string filter = "a.cUser_Id not in (";
  const std::string term = Term(shape.depth, rewritten);
  while (filter.size() < kFilterBytes) filter += term + ",";
  return filter + "0)";
}

std::string Flag(const std::string& result) {
  const size_t at = result.find("success=\"");
  return at == std::string::npos ? "?" : result.substr(at + 9, result.find('"', at + 9) - at - 9);
}

}  // namespace

void RewriteRows(Bench& bench) {
  const BenchData& unit = *bench.unit;
  const std::string base = unit.WriteRequest("rewrite-base", kChannelsOff);
  for (const RewriteShape shape : {RewriteShape{"Converts side by side", 1},
                                   RewriteShape{"Converts nested 16 deep, repeated", 16}}) {
    std::fprintf(stderr, "statement rewrite, %s\n", shape.name);
    const std::string filter = Filter(shape, false);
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
      out << "SELECT 1 WHERE 7" << Filter(shape, true).substr(std::string("a.cUser_Id").size());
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
    bench.table.Add({std::string("statement rewrite, ") + shape.name + ", per MiB",
                     SecondsText(programPerMib), SecondsText(floorPerMib),
                     RatioText(floorPerMib / programPerMib), "linear", note});
  }
}

}  // namespace q7::bench
