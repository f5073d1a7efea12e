/*
 * Prints a failed check with at most 2000 input bytes to stderr, then aborts, which libFuzzer
 * records as a crash.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"

namespace q7::fuzz {

void Finding(const char* what, std::string_view input) {
  std::fprintf(stderr, "FINDING: %s\ninput (%zu bytes): %.*s\n", what, input.size(),
               static_cast<int>(input.size() > 2000 ? 2000 : input.size()), input.data());
  std::abort();
}

}  // namespace q7::fuzz
