/*
 * Builds the table of channels and picks from it those a request switches on and those that are
 * bounded, keeping table order.
 */
#include "notify/channel_table.h"

#include "notify/mail_channel.h"
#include "notify/message_centre_channel.h"
#include "notify/sms_channel.h"

namespace q7 {

ChannelTable BuiltInChannels() {
  return {MakeMessageCentreChannel(), MakeSmsChannel(), MakeMailChannel()};
}

// The pointers are borrowed: the table, or another owner of the channels, must outlive them. A
// request without a channel's switch node leaves that channel off.
std::vector<Channel*> SwitchedOnChannels(const ChannelTable& table, const XmlDocument& request) {
  std::vector<Channel*> on;
  for (const std::shared_ptr<Channel>& channel : table) {
    const auto node = request.SelectSingleNode(channel->Switch());
    if (node && node->Value() == "checked") on.push_back(channel.get());
  }
  return on;
}

std::vector<BoundedChannel> BoundedChannels(const ChannelTable& table) {
  std::vector<BoundedChannel> bounded;
  for (const std::shared_ptr<Channel>& channel : table) {
    if (!channel->Library().empty()) {
      bounded.push_back({std::string(channel->Name()), std::string(channel->Labels().noun)});
    }
  }
  return bounded;
}

}  // namespace q7
