#include "notify/channel_table.h"

#include "notify/mail_channel.h"
#include "notify/message_centre_channel.h"
#include "notify/sms_channel.h"

namespace q7 {

ChannelTable BuiltInChannels() {
  return {MakeMessageCentreChannel(), MakeSmsChannel(), MakeMailChannel()};
}

std::vector<Channel*> SwitchedOnChannels(const ChannelTable& table, const XmlDocument& request) {
  std::vector<Channel*> on;
  for (const std::shared_ptr<Channel>& channel : table) {
    const auto node = request.SelectSingleNode(channel->Switch());
    if (node && node->Value() == "checked") on.push_back(channel.get());
  }
  return on;
}

ChannelFlags BuiltInFlags(const std::vector<Channel*>& on) {
  ChannelFlags flags;
  for (const Channel* channel : on) {
    if (channel->Name() == "infocenter") flags.infoCentre = true;
    if (channel->Name() == "sms") flags.sms = true;
    if (channel->Name() == "mail") flags.mail = true;
  }
  return flags;
}

}  // namespace q7
