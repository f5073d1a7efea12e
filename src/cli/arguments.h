#pragma once
// The command line of one command: positional words, "--name value" options
// and "--name" flags.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace q7 {

struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;  // without the leading "--"
  std::set<std::string> flags;                 // without the leading "--"
  bool help = false;

  // The value of option `name`, or "" when it was not given.
  std::string Option(const std::string& name) const {
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
  }
  bool Flag(const std::string& name) const { return flags.count(name) != 0; }
};

// Parses argv[first..]. Options must be among `known`, each taking one value,
// or among `knownFlags`, taking none. Throws std::invalid_argument with the
// message for a usage error.
Arguments ParseArguments(int argc, char** argv, int first, const std::set<std::string>& known,
                         const std::set<std::string>& knownFlags = {});

}  // namespace q7
