#pragma once
// The one way the system turns text into a libxml2 tree. The text is the
// request that reaches the system from outside, so the parse is closed to
// everything beyond that text: no network, no file, no DTD, no entity of its
// own, and nothing printed.
#include <libxml/tree.h>

#include <cstddef>
#include <string_view>

namespace q7 {

// The tree of `text`, read as UTF-8 whatever its declaration says, or null
// when the text is not a well-formed, namespace-well-formed document, is
// longer than `maxTextBytes`, has an element with more than
// kMaxAttributesPerElement attributes (markup_bounds.h), has a DOCTYPE
// (doctype_check.h), or declares anything that would reach beyond itself or
// expand (any entity declaration: general, parameter or unparsed). The caller owns the tree and
// frees it with xmlFreeDoc. Safe to call from any thread; leaves no state of
// libxml2 changed.
xmlDocPtr ParseStrictly(std::string_view text, size_t maxTextBytes);

}  // namespace q7
