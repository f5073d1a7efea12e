#include "host/request_libraries.h"

#include "platform/xml/xml_document.h"

namespace q7 {
namespace {

bool ChannelOn(const XmlDocument& request, std::string_view path) {
  const auto flag = request.SelectSingleNode(path);
  return flag && flag->Value() == "checked";
}

}  // namespace

RequestLibraries LoadRequestLibraries(const Settings& settings, std::string_view request) {
  XmlDocument dom(settings.xml.max_text_bytes);
  RequestLibraries libraries;
  if (!dom.LoadXml(request)) return libraries;
  if (ChannelOn(dom, "//Notify/@sms")) libraries.sms = LoadSmsLibrary(settings);
  if (ChannelOn(dom, "//Notify/@mail")) libraries.mail = LoadMailLibrary(settings);
  return libraries;
}

}  // namespace q7
