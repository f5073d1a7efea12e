// Request parsing: the worst shapes of request text per MiB, each as a
// payload of about 1,000,000 bytes under the request's root, against the
// same request without it (or, for a request refused as not well-formed,
// against a short refused one: neither then logs in). Bare libxml2 reading
// the same bytes is the floor.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "runner/rows.h"

namespace q7::bench {
namespace {

constexpr size_t kPayloadBytes = 1000000;
constexpr double kMib = 1024.0 * 1024.0;
constexpr char kChannelsOff[] = "mail=\"\" sms=\"\" infocenter=\"\"";

struct ParseShape {
  const char* name;
  std::function<std::string()> payload;
  // Bare libxml2 takes quadratic time on it: its floor runs once.
  bool slowFloor = false;
};

std::string Repeated(const std::function<std::string(size_t)>& piece) {
  std::string text;
  for (size_t i = 0; text.size() < kPayloadBytes; ++i) text += piece(i);
  return text;
}

std::string Attributes(size_t first, size_t count) {
  std::string text;
  for (size_t i = first; i < first + count; ++i) text += " a" + std::to_string(i) + "=\"\"";
  return text;
}

std::string OneElementAttributes() {
  std::string text = "<p";
  for (size_t i = 0; text.size() < kPayloadBytes; i += 1000) text += Attributes(i, 1000);
  return text + "/>";
}

std::vector<ParseShape> Shapes() {
  return {
      {"one element, all attributes", OneElementAttributes, true},
      {"elements of 1,000 attributes", [] { return Repeated([](size_t) { return "<p" + Attributes(0, 1000) + "/>"; }); }},
      {"empty elements", [] { return Repeated([](size_t) { return std::string("<e/>"); }); }},
      {"nesting 250 deep, repeated", [] {
         return Repeated([](size_t) {
           std::string block;
           for (int i = 0; i < 250; ++i) block += "<d>";
           for (int i = 0; i < 250; ++i) block += "</d>";
           return block;
         });
       }},
  };
}

std::string Flag(const std::string& result) {
  const size_t at = result.find("success=\"");
  return at == std::string::npos ? "?" : result.substr(at + 9, result.find('"', at + 9) - at - 9);
}

}  // namespace

void ParseRows(Bench& bench) {
  const BenchData& unit = *bench.unit;
  const std::string base = unit.WriteRequest("parse-base", kChannelsOff);
  const std::string refusedBase = unit.dir() + "/parse-refused.xml";
  {
    std::ofstream out(refusedBase, std::ios::trunc);
    out << "<alert";
  }
  for (const ParseShape& shape : Shapes()) {
    std::fprintf(stderr, "request parsing, %s\n", shape.name);
    const std::string request = unit.WriteRequest("parse", kChannelsOff, "", shape.payload());
    const double mib = static_cast<double>(std::filesystem::file_size(request)) / kMib;
    const std::string answer = Flag(RunAlert(bench, unit, request, "").out);
    // A request that loads answers "0" here (nothing to tell); a refused one "1".
    const bool refused = answer == "1";
    Samples program, baseline, floor;
    for (int i = 0; i < bench.reps; ++i) {
      program.runs.push_back(RunAlert(bench, unit, request, "").cost);
      baseline.runs.push_back(refused ? RunAlert(bench, unit, refusedBase, "1").cost
                                      : RunAlert(bench, unit, base, "0").cost);
      if (!shape.slowFloor || i == 0) floor.runs.push_back(RunFloor({Floor(bench, "xml_parse"), request}));
      std::fprintf(stderr, ".");
    }
    const double programPerMib = (program.Wall() - baseline.Wall()) / mib;
    const double floorPerMib = floor.Wall() / mib;
    char note[160];
    std::snprintf(note, sizeof note, "peak RSS +%.1f MiB per MiB (bare libxml2 %.1f MiB); %s%s",
                  (program.PeakRss() - baseline.PeakRss()) / mib, floor.PeakRss() / mib,
                  refused ? "refused as not well-formed" : "loaded",
                  shape.slowFloor ? "; floor run once" : "");
    bench.table.Add({std::string("request parsing, ") + shape.name + ", per MiB",
                     SecondsText(programPerMib), SecondsText(floorPerMib),
                     RatioText(floorPerMib / programPerMib), "linear", note});
  }
}

}  // namespace q7::bench
