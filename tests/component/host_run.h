#pragma once
// The command-line program run as a user runs it, from a test.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/build_folder.h"
#include "harness/spawn.h"

namespace q7::test {

struct HostOutcome {
  int exitCode;
  std::string out, err;
};

inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `prefix` build/q7faalert `args` in `dir` with `input` on stdin and
// $Q7FAALERT_CONFIG set to `config_variable`; `prefix` may wrap the program (a
// command that ends by running the words that follow it).
inline HostOutcome RunHost(const std::string& dir, const CommandWords& args, const std::string& input = "",
                           const CommandWords& prefix = {}, const std::string& config_variable = "") {
  const SpawnFiles files{dir, dir + "/.stdin", dir + "/.stdout", dir + "/.stderr"};
  std::ofstream(files.in, std::ios::binary) << input;
  CommandWords command = prefix;
  command.push_back(BuildFolder() + "/q7faalert");
  command.insert(command.end(), args.begin(), args.end());
  const int exit_code = SpawnAndWait(command, files, {"Q7FAALERT_CONFIG=" + config_variable});
  return {exit_code, FileText(files.out), FileText(files.err)};
}

// The same with `args` and `prefix` split at blanks: for the tests' own words,
// none of which holds a blank.
inline HostOutcome RunHost(const std::string& dir, const std::string& args, const std::string& input = "",
                           const std::string& prefix = "") {
  return RunHost(dir, Words(args), input, Words(prefix));
}

}  // namespace q7::test
