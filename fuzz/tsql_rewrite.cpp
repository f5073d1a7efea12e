// The T-SQL rewrite: any text comes back, and a text with none of the forms it
// rewrites comes back unchanged.
#include <algorithm>
#include <string>

#include "fuzz_input.h"
#include "platform/database/tsql_rewrite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = q7::fuzz::Text(data, size);
  const std::string rewritten = q7::RewriteTsql(input);
  std::string lower(input);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  const bool rewritable = lower.find("isnull") != std::string::npos ||
                          lower.find("dbo") != std::string::npos || lower.find("..") != std::string::npos ||
                          lower.find("convert") != std::string::npos;
  if (!rewritable && rewritten != input) q7::fuzz::Finding("a text without rewritable forms changed", input);
  return 0;
}
