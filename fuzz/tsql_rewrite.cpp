// The T-SQL rewrite: any text comes back (or is refused for nesting too deep), and a text with none of the forms it
// rewrites comes back unchanged.
#include <algorithm>
#include <string>

#include "fuzz_input.h"
#include "platform/database/tsql_rewrite.h"
#include "platform/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = q7::fuzz::Text(data, size);
  std::string rewritten;
  try {
    rewritten = q7::RewriteTsql(input);
  } catch (const q7::Error& e) {
    // Only Converts nested past the bound are refused, and only as such.
    if (e.number() != q7::errnum::kInvalidArgument) q7::fuzz::Finding("an unexpected error", input);
    return 0;
  }
  std::string lower(input);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  const bool rewritable = lower.find("isnull") != std::string::npos ||
                          lower.find("dbo") != std::string::npos || lower.find("..") != std::string::npos ||
                          lower.find("convert") != std::string::npos;
  if (!rewritable && rewritten != input) q7::fuzz::Finding("a text without rewritable forms changed", input);
  return 0;
}
