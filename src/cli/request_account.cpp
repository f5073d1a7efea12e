/*
 * Parses the request just to read two attributes of its root, and gives both back empty when it
 * cannot be loaded or UnusableRequestName objects.
 */
#include "cli/request_account.h"

#include "component/request_names.h"
#include "platform/conversions.h"
#include "platform/xml/xml_document.h"

namespace q7 {

RequestAccount RequestAccountOf(std::string_view request, size_t maxBytes) {
  XmlDocument dom(maxBytes);
  // The order matters: the name check reads the document that LoadXml has filled.
  if (!dom.LoadXml(request) || !UnusableRequestName(dom).empty()) return {};
  const auto root = dom.DocumentElement();
  const Variant account = NodeAttribute(root, "account"), year = NodeAttribute(root, "year");
  return {account.IsNull() ? "" : ToText(account), year.IsNull() ? "" : ToText(year)};
}

}  // namespace q7
