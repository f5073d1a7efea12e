#pragma once
// The command line of one command: positional words and "--name value" options.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace q7 {

struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;  // without the leading "--"
  bool help = false;
};

// Parses argv[first..]. Options must be among `known`; each takes one value.
// Throws std::invalid_argument with the message for a usage error.
Arguments ParseArguments(int argc, char** argv, int first, const std::set<std::string>& known);

}  // namespace q7
