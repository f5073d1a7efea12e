#pragma once
// What libxml2 handles in more than linear time, bounded before it sees the
// text. libxml2 checks each attribute of an element against the ones before
// it, so an element's cost grows with the square of its attributes (namespace
// declarations included): 100,000 of them take half a minute. No request has
// use for more than a handful.
#include <cstddef>
#include <string_view>

namespace q7 {

inline constexpr size_t kMaxAttributesPerElement = 1024;

// False when a start tag of `text` holds more than `maxAttributes` attributes.
// One pass over the text, reading tags, quoted values, comments, CDATA
// sections, processing instructions and the DOCTYPE as XML does; a text that
// is not well-formed may pass, and is then refused by the parser.
bool AttributesWithinBound(std::string_view text, size_t maxAttributes = kMaxAttributesPerElement);

}  // namespace q7
