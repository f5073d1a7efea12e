#pragma once
// The channels a run can tell through, in the order an operator's turn takes
// them. The dispatch loop, the host's library check before a run and the
// run's summary and metrics walk this table; a component holds its own copy,
// to which a host or a test may add a channel.
#include <memory>
#include <vector>

#include "notify/channel.h"
#include "notify/delivery_bounds.h"
#include "platform/xml/xml_document.h"

namespace q7 {

using ChannelTable = std::vector<std::shared_ptr<Channel>>;

// The message centre, SMS and mail.
ChannelTable BuiltInChannels();

// The channels of `table` whose switch in `request` is "checked", in table
// order.
std::vector<Channel*> SwitchedOnChannels(const ChannelTable& table, const XmlDocument& request);

// The channels of `table` held to the run's delivery bounds: those with a
// delivery library, in table order.
std::vector<BoundedChannel> BoundedChannels(const ChannelTable& table);

}  // namespace q7
