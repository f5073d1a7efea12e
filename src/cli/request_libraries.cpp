/*
 * Finds the channels the request switches on and loads the library each one names; the others stay
 * unset in the returned set.
 */
#include "cli/request_libraries.h"

#include "platform/xml/xml_document.h"

namespace q7 {

DeliveryLibrarySet LoadRequestLibraries(const Settings& settings, std::string_view request,
                                        const ChannelTable& channels) {
  XmlDocument dom(settings.xml.max_text_bytes);
  DeliveryLibrarySet libraries;
  if (!dom.LoadXml(request)) return libraries;
  for (const Channel* channel : SwitchedOnChannels(channels, dom)) {
    // Several channels may name the same library; the second test loads it just once.
    if (channel->Library() == "sms" && !libraries.sms) {
      libraries.sms = LoadSmsLibrary(settings);
    }
    if (channel->Library() == "mail" && !libraries.mail) {
      libraries.mail = LoadMailLibrary(settings);
    }
  }
  return libraries;
}

}  // namespace q7
