#pragma once
// The catalog texts that are a whole notice on their own, checked before the
// run: a catalog that holds one of them empty would have every such SMS go
// out, and count as sent, with no text at all. (The per-asset SMS, the
// subject and the mail body are made of several pieces and never empty: a
// missing title is "[15457]" after the fallback text.)
#include <string_view>

#include "notify/channel_table.h"
#include "platform/outside/resource_reader.h"
#include "platform/settings.h"
#include "platform/xml/xml_document.h"

namespace q7 {

// For the channels that `request` switches on, as the run decides, each text
// that forms a notice alone must have a text in every locale of `catalogs`
// (the catalogs the run's reader loads). Throws Error kInvalidCatalog naming
// the key, the locale and the catalogs folder when one has none.
void CheckNoticeTexts(const Settings& settings, const XmlDocument& request, const LocaleCatalogs& catalogs,
                      const ChannelTable& channels = BuiltInChannels());
// The same for the request text `request`; one that is not well-formed turns
// no channel on.
void CheckNoticeTexts(const Settings& settings, std::string_view request, const LocaleCatalogs& catalogs);

}  // namespace q7
