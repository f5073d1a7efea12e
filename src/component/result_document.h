#pragma once
// The result document of a run: one element `alert` with description,
// success, account and year, in that order.
#include <string>

#include "platform/xml/xml_document.h"

namespace q7 {

// A new element `name` of `document`, not attached, with description="".
XmlNode CreateResultElement(XmlDocument& document, const std::string& name);

// The result text for an outcome flag and description with the given account
// and year. Throws when no document can be built.
std::string BuildResultXml(const std::string& flag, const std::string& description,
                           const std::string& account, const std::string& year);

}  // namespace q7
