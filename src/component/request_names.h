#pragma once
// The request's account and year become parts of names: the catalog, the run
// lock's file, the metrics file's labels, the message centre's parameter
// text. A value that is long or holds control characters makes none of them
// usable, so such a request is refused as a bad parameter before anything is
// opened.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/xml/xml_document.h"

namespace q7 {

inline constexpr size_t kMostRequestNameBytes = 64;

// Whether `value` is at most kMostRequestNameBytes bytes long and holds no
// control character (C0, DEL, or C1 as UTF-8).
bool IsUsableRequestName(std::string_view value);

// Why the root attribute `account` or `year` of `dom` cannot become part of a
// name, naming the attribute; "" when both can or are absent (set-up reports
// an absent one).
std::string UnusableRequestName(XmlDocument& dom);

}  // namespace q7
