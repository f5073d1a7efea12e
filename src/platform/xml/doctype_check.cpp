#include "platform/xml/doctype_check.h"

namespace q7 {
namespace {

constexpr size_t npos = std::string_view::npos;

// The index just past `terminator` at or after `from`, or npos when the text
// ends first.
size_t PastTerminator(std::string_view text, size_t from, std::string_view terminator) {
  const size_t at = text.find(terminator, from);
  return at == npos ? npos : at + terminator.size();
}

}  // namespace

bool HasMarkupDeclarationBeforeRoot(std::string_view text) {
  for (size_t i = text.find('<'); i != npos; i = text.find('<', i)) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      i = PastTerminator(text, i + 4, "-->");
    } else if (rest.starts_with("<?")) {
      i = PastTerminator(text, i + 2, "?>");
    } else {
      return rest.starts_with("<!");
    }
  }
  return false;
}

}  // namespace q7
