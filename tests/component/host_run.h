#pragma once
// The command-line program run as a user runs it, from a test.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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

// Runs `prefix` build/q7faalert `args` in `dir` with `input` on stdin; `prefix`
// may wrap the program (a shell command that ends by running it).
inline HostOutcome RunHost(const std::string& dir, const std::string& args,
                           const std::string& input = "", const std::string& prefix = "") {
  const std::string in = dir + "/.stdin", out = dir + "/.stdout", err = dir + "/.stderr";
  std::ofstream(in, std::ios::binary) << input;
  const std::string command = "cd " + dir + " && Q7FAALERT_CONFIG= " + prefix + std::string(Q7_BUILD_DIR) +
                              "/q7faalert " + args + " <" + in + " >" + out + " 2>" + err;
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, FileText(out), FileText(err)};
}

}  // namespace q7::test
