// The XML layer: any text loads or not without a fault; a document that loads
// serialises to a text that loads again to the same text; selections and
// attributes set from any text serialise to a document that loads.
#include <string>

#include "fuzz_input.h"
#include "platform/error.h"
#include "platform/xml/xml_document.h"

namespace {

void SelectTheRequestPaths(const q7::XmlDocument& doc) {
  for (const char* path : {"//Notify/@mail", "//Notify/Object/@all", "//Communication/Sms",
                           "//Notify/Object/@filter"}) {
    if (auto node = doc.SelectSingleNode(path)) (void)node->Value();
  }
  if (auto root = doc.DocumentElement()) (void)root->GetAttribute("account");
}

void CheckRoundTrip(const q7::XmlDocument& doc, std::string_view input) {
  const std::string once = doc.Xml();
  q7::XmlDocument again(once.size() + 1);
  if (!again.LoadXml(once)) q7::fuzz::Finding("a serialised document does not load", input);
  if (again.Xml() != once) q7::fuzz::Finding("serialising is not stable", input);
}

// As the result document is built: an element with attributes of any text.
void CheckBuiltDocument(std::string_view value, std::string_view input) {
  q7::XmlDocument doc;
  auto alert = doc.CreateElement("alert");
  alert.SetAttribute("description", value);
  alert.SetAttribute("success", value);
  doc.AppendChild(alert);
  const std::string text = doc.Xml();
  q7::XmlDocument loaded(text.size() + 1);
  if (!loaded.LoadXml(text)) q7::fuzz::Finding("a built document does not load", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto fields = q7::fuzz::Fields(q7::fuzz::Text(data, size), 2);
  q7::XmlDocument doc;
  if (doc.LoadXml(fields[0])) {
    SelectTheRequestPaths(doc);
    CheckRoundTrip(doc, fields[0]);
  }
  CheckBuiltDocument(fields[1], fields[1]);
  return 0;
}
