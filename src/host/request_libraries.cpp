/*
 * Reads the channel flags from the request XML and loads the SMS or mail library only for a switch
 * whose flag is set.
 */
#include "host/request_libraries.h"

#include "notify/channel_flags.h"
#include "platform/xml/xml_document.h"

namespace q7 {

RequestLibraries LoadRequestLibraries(const Settings& settings, std::string_view request) {
  XmlDocument dom(settings.xml.max_text_bytes);
  RequestLibraries libraries;
  // A request that does not parse gives the default result, with neither library loaded.
  if (!dom.LoadXml(request)) return libraries;
  const ChannelFlags flags = ReadChannelFlags(dom);
  for (const ChannelSwitch& channel : kChannelSwitches) {
    if (!(flags.*channel.flag)) continue;
    if (channel.library == DeliveryLibrary::kSms) libraries.sms = LoadSmsLibrary(settings);
    if (channel.library == DeliveryLibrary::kMail) libraries.mail = LoadMailLibrary(settings);
  }
  return libraries;
}

}  // namespace q7
