/*
 * Throws kInvalidCatalog when a notice would go out empty. A table names the texts that make up a
 * whole notice; each is checked only if a channel of its library is switched on and the settings
 * use it. The overload for request text parses it first and passes the document on.
 */
#include "component/notice_texts.h"

#include <string>
#include <vector>

#include "platform/error.h"

namespace q7 {
namespace {

// A text that is a channel's whole notice, and when it is.
struct WholeNoticeText {
  const char* library;  // of the channels it belongs to: Channel::Library()
  // A plain function pointer, which captureless lambdas convert to, keeps the table constexpr.
  bool (*used)(const Settings&);
  const char* key;
  const char* notice;
};

constexpr WholeNoticeText kWholeNoticeTexts[] = {
    {"sms", [](const Settings& s) { return s.sms.per_operator; },
     "Q7.CW.FA.FAAlert.SmsPerOperator", "the SMS of [sms] per_operator"},
};

std::string FolderName(const Settings::Resources& resources) {
  return resources.dir.empty() ? std::string("the shipped catalogs") : resources.dir;
}

}  // namespace

void CheckNoticeTexts(const Settings& settings, const XmlDocument& request, const LocaleCatalogs& catalogs,
                      const ChannelTable& channels) {
  const std::vector<Channel*> on = SwitchedOnChannels(channels, request);
  for (const WholeNoticeText& text : kWholeNoticeTexts) {
    bool switchedOn = false;
    for (const Channel* channel : on) switchedOn = switchedOn || channel->Library() == text.library;
    if (!switchedOn || !text.used(settings)) continue;
    // Answers a locale that lacks the text; an empty name means none does, and the text passes.
    const std::string locale = catalogs.LocaleWithoutText(text.key);
    if (locale.empty()) continue;
    throw Error(errnum::kInvalidCatalog, "Invalid resource catalog: " + std::string(text.key) +
                                             " has no text in locale " + locale + " of " +
                                             FolderName(settings.resources) + ": " + text.notice +
                                             " would go out empty");
  }
}

void CheckNoticeTexts(const Settings& settings, std::string_view request, const LocaleCatalogs& catalogs) {
  XmlDocument dom(settings.xml.max_text_bytes);
  // A request that does not load passes unchecked here; the run itself answers it with the
  // parameter error.
  if (dom.LoadXml(request)) CheckNoticeTexts(settings, dom, catalogs);
}

}  // namespace q7
