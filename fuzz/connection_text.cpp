// The connection text as ADO parses it: any text gives properties or the
// system's error, nothing else.
#include "fuzz_input.h"
#include "platform/database/connection_string.h"
#include "platform/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    q7::ParseConnectionString(q7::fuzz::Text(data, size));
  } catch (const q7::Error&) {
  }
  return 0;
}
