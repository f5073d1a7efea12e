/*
 * Builds the answer as a tree in a local document and returns only its text.
 */
#include "component/result_document.h"

namespace q7 {

XmlNode CreateResultElement(XmlDocument& document, const std::string& name) {
  XmlNode element = document.CreateElement(name);
  // Set first to fix its place ahead of success; BuildResultXml later replaces the value without
  // adding a second attribute.
  element.SetAttribute("description", "");
  return element;
}

std::string BuildResultXml(const std::string& flag, const std::string& description,
                           const std::string& account, const std::string& year) {
  XmlDocument document;
  XmlNode element = CreateResultElement(document, "alert");
  element.SetAttribute("success", flag);
  element.SetAttribute("description", description);
  element.SetAttribute("account", account);
  element.SetAttribute("year", year);
  document.AppendChild(element);
  return document.Xml();
}

}  // namespace q7
