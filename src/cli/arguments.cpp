/*
 * Sorts the words of a command line, from left to right, into flags, options with values and
 * positional words. The two name sets passed in decide which is which, and a usage error leaves as
 * std::invalid_argument for the caller to report.
 */
#include "cli/arguments.h"

#include <stdexcept>

namespace q7 {

Arguments ParseArguments(int argc, char** argv, int first, const std::set<std::string>& known,
                         const std::set<std::string>& knownFlags) {
  Arguments args;
  for (int i = first; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--help" || word == "-h") {
      // Parsing goes on, so a bad option after --help still throws.
      args.help = true;
      continue;
    }
    // The size test leaves a bare "--" positional, and a lone "-" (standard input) is positional
    // as well.
    if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
      std::string name = word.substr(2), value;
      const size_t equals = name.find('=');
      // Looked up before the split at '=', so "--json=1" misses here and is refused below as a
      // flag given a value.
      if (knownFlags.count(name)) {
        if (!args.flags.insert(name).second) throw std::invalid_argument("option --" + name + " given twice");
        continue;
      }
      if (equals != std::string::npos) {
        value = name.substr(equals + 1);
        name.resize(equals);
        if (knownFlags.count(name)) throw std::invalid_argument("option --" + name + " takes no value");
      } else if (!known.count(name)) {
        throw std::invalid_argument("unknown option --" + name);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        throw std::invalid_argument("option --" + name + " needs a value");
      }
      // Needed for the "--name=value" form, which skipped the lookup above.
      if (!known.count(name)) throw std::invalid_argument("unknown option --" + name);
      if (value.empty()) throw std::invalid_argument("option --" + name + " needs a value");
      if (args.options.count(name)) throw std::invalid_argument("option --" + name + " given twice");
      args.options[name] = value;
      continue;
    }
    args.positional.push_back(word);
  }
  return args;
}

}  // namespace q7
