// `make bench`: every row runs the real host (build-bench/q7faalert) on
// generated data and its floor, interleaved, and the medians end up in one
// table on stdout; progress goes to stderr.
//   q7bench [--reps N] [--rows fixed,password,mc,sms,mail,ledger,odbc,parse,rewrite]
//           [--no-callgrind] [--no-strace] [--work DIR [--keep]]
// --keep leaves the generated folders in DIR, for profiling a row's run.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "runner/callgrind.h"
#include "runner/rows.h"

namespace {

using q7::bench::Bench;

// Looks a row up by name; the map's own order plays no part in the run. A new row has to go into
// kOrder as well: a name found only here passes Split but is never run, and one found only there
// makes at() throw.
const std::map<std::string, void (*)(Bench&)> kRows = {
    {"fixed", q7::bench::FixedCostRow}, {"mc", q7::bench::MessageCentreRows},
    {"sms", q7::bench::SmsRows},        {"mail", q7::bench::MailRows},
    {"parse", q7::bench::ParseRows},    {"rewrite", q7::bench::RewriteRows},
    {"password", q7::bench::PasswordRow}, {"odbc", q7::bench::OdbcRow},
    {"ledger", q7::bench::LedgerRows},
};
// The running order and the default selection. "--rows mail,fixed" still runs fixed first.
const char* const kOrder[] = {"fixed", "password", "mc", "sms", "mail", "ledger", "odbc", "parse", "rewrite"};

// Repeated names collapse into one. An empty name, as in "mail,,sms", is refused like an unknown
// one, while an empty list selects no rows.
std::set<std::string> Split(const std::string& list) {
  std::set<std::string> names;
  std::istringstream in(list);
  for (std::string name; std::getline(in, name, ',');) {
    if (!kRows.count(name)) throw std::invalid_argument("unknown row " + name);
    names.insert(name);
  }
  return names;
}

// Exit status 2 marks a wrong command line; a row that fails gives 1.
int Usage() {
  std::cerr << "usage: q7bench [--reps N] [--rows fixed,password,mc,sms,mail,ledger,odbc,parse,rewrite]"
               " [--no-callgrind] [--no-strace] [--work DIR [--keep]]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Bench bench;
  bench.paths.host = std::string(Q7_BUILD_DIR) + "/q7faalert";
  bench.paths.floors = Q7_BUILD_DIR;
  bench.paths.source = Q7_SOURCE_DIR;
  // The process id keeps the folders of two simultaneous runs apart.
  bench.paths.work = (std::filesystem::temp_directory_path() / ("q7bench-" + std::to_string(getpid()))).string();
  std::set<std::string> rows(std::begin(kOrder), std::end(kOrder));
  bool keep = false;
  // Each tool is used where it is installed; the options can only turn it off.
  bench.callgrind = q7::bench::CallgrindInstalled();
  bench.strace = q7::bench::StraceInstalled();
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--keep") {
        keep = true;
        continue;
      }
      if (arg == "--no-callgrind") {
        bench.callgrind = false;
        continue;
      }
      if (arg == "--no-strace") {
        bench.strace = false;
        continue;
      }
      // The options from here on take a value, so one standing last is a usage error.
      if (i + 1 >= argc) return Usage();
      if (arg == "--reps") {
        // atoi gives 0 for text that is no number, which becomes one repetition.
        bench.reps = std::max(1, std::atoi(argv[++i]));
      } else if (arg == "--rows") {
        rows = Split(argv[++i]);
      } else if (arg == "--work") {
        bench.paths.work = argv[++i];
      } else {
        return Usage();
      }
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return Usage();
  }
  int status = 0;
  try {
    std::filesystem::create_directories(bench.paths.work);
    // Made before the first row, since rows dereference bench.unit without asking whether it is
    // set.
    bench.unit = std::make_unique<q7::bench::BenchData>(bench.paths, "unit", q7::bench::Shape{1, 1});
    for (const char* name : kOrder) {
      if (rows.count(name)) kRows.at(name)(bench);
    }
  } catch (const std::exception& e) {
    // The first failure ends the remaining rows, but the table below still prints those already
    // added.
    std::cerr << "q7bench: " << e.what() << "\n";
    status = 1;
  }
  std::cout << "\n";
  bench.table.Print(std::cout);
  bench.unit.reset();
  std::error_code ignored;
  // Removes the whole work folder, one named by --work included, unless --keep was given. An error
  // here does not change the exit status.
  if (!keep) std::filesystem::remove_all(bench.paths.work, ignored);
  return status;
}
