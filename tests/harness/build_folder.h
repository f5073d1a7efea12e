#pragma once
// The build folder, where the tests find the programs and libraries they
// run: the one they were built in, or that same folder reached by another
// path given in $Q7_TEST_BUILD_DIR (tests/path_with_space.py runs the host
// tests through a path with blanks in it).
#include <cstdlib>
#include <string>

namespace q7::test {

inline std::string BuildFolder() {
  const char* other = std::getenv("Q7_TEST_BUILD_DIR");
  return other != nullptr && *other != '\0' ? other : Q7_BUILD_DIR;
}

}  // namespace q7::test
