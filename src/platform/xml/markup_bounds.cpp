#include "platform/xml/markup_bounds.h"

namespace q7 {
namespace {

constexpr size_t npos = std::string_view::npos;

// The index just past `terminator` at or after `from`, or the end of the text.
size_t PastTerminator(std::string_view text, size_t from, std::string_view terminator) {
  const size_t at = text.find(terminator, from);
  return at == npos ? text.size() : at + terminator.size();
}

// The index just past the '>' that ends the markup at `from`, skipping quoted
// values; `equals` counts the '=' outside them (one per attribute).
size_t PastTag(std::string_view text, size_t from, size_t& equals) {
  equals = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = PastTerminator(text, i + 1, std::string_view(&text[i], 1)) - 1;
    } else if (c == '=') {
      ++equals;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return text.size();
}

// The index just past the DOCTYPE at `from`: its internal subset in brackets
// holds declarations with quoted texts and comments, any of which may hold a
// '>' or a bracket.
size_t PastDoctype(std::string_view text, size_t from) {
  int brackets = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = PastTerminator(text, i + 1, std::string_view(&text[i], 1)) - 1;
    } else if (text.compare(i, 4, "<!--") == 0) {
      i = PastTerminator(text, i + 4, "-->") - 1;
    } else if (text.compare(i, 2, "<?") == 0) {
      i = PastTerminator(text, i + 2, "?>") - 1;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      return i + 1;
    }
  }
  return text.size();
}

}  // namespace

bool AttributesWithinBound(std::string_view text, size_t maxAttributes) {
  for (size_t i = text.find('<'); i != npos && i < text.size(); i = text.find('<', i)) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      i = PastTerminator(text, i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i = PastTerminator(text, i + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      i = PastTerminator(text, i + 2, "?>");
    } else if (rest.starts_with("<!")) {
      i = PastDoctype(text, i + 2);
    } else {
      size_t attributes = 0;
      i = PastTag(text, i + 1, attributes);
      if (attributes > maxAttributes) return false;
    }
  }
  return true;
}

}  // namespace q7
