#pragma once
// The delivery libraries that a request's channels will call, loaded and
// handed their settings by the host before the run: a library that is
// missing, or that refuses a setting, stops the host before the run's first
// side effect (the message-centre purge, the first post, SMS or mail) rather
// than halfway through the operators. The host hands them to the run through
// its Env (Env::set_delivery_libraries), so that they are configured once.
#include <string_view>

#include "notify/channel_table.h"
#include "platform/outside/delivery_libraries.h"
#include "platform/settings.h"

namespace q7 {

// Loads the library of each channel of `channels` that the request switches
// on, as the run decides. A request that is not well-formed turns no channel
// on. Throws the loader's Error.
DeliveryLibrarySet LoadRequestLibraries(const Settings& settings, std::string_view request,
                                        const ChannelTable& channels = BuiltInChannels());

}  // namespace q7
