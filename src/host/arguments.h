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

  // The value of option `name`, or "" when it was not given.
  std::string Option(const std::string& name) const {
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
  }
};

// Parses argv[first..]. Options must be among `known`; each takes one value.
// Throws std::invalid_argument with the message for a usage error.
Arguments ParseArguments(int argc, char** argv, int first, const std::set<std::string>& known);

}  // namespace q7
