/*
 * Walks a table of switch paths and sets each flag through its member pointer; a missing node
 * means off.
 */
#include "notify/channel_flags.h"

namespace q7 {

ChannelFlags ReadChannelFlags(const XmlDocument& request) {
  ChannelFlags flags;
  for (const ChannelSwitch& channel : kChannelSwitches) {
    const auto node = request.SelectSingleNode(channel.path);
    flags.*channel.flag = node && node->Value() == "checked";
  }
  return flags;
}

}  // namespace q7
