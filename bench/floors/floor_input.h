#pragma once
// Reading a floor's input before its clock starts.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "floors/floor_clock.h"

namespace q7::bench {

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read", path.c_str());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a file, without their line ends.
inline std::vector<std::string> ReadLines(const std::string& path) {
  std::istringstream in(ReadWhole(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace q7::bench
