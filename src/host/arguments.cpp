#include "host/arguments.h"

#include <stdexcept>

namespace q7 {

Arguments ParseArguments(int argc, char** argv, int first, const std::set<std::string>& known) {
  Arguments args;
  for (int i = first; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--help" || word == "-h") {
      args.help = true;
      continue;
    }
    if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
      std::string name = word.substr(2), value;
      const size_t equals = name.find('=');
      if (equals != std::string::npos) {
        value = name.substr(equals + 1);
        name.resize(equals);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        throw std::invalid_argument("option --" + name + " needs a value");
      }
      if (!known.count(name)) throw std::invalid_argument("unknown option --" + name);
      if (args.options.count(name)) throw std::invalid_argument("option --" + name + " given twice");
      args.options[name] = value;
      continue;
    }
    args.positional.push_back(word);
  }
  return args;
}

}  // namespace q7
