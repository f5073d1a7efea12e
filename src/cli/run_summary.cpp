/*
 * Builds the one-line JSON summary of a run from two sources: account, year and success flag come
 * from the result XML, the counts from the tally by way of FiguresOf. Each channel's figures feed
 * both the item counts, grouped by the log string it writes to, and its own tally object.
 */
#include "cli/run_summary.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/xml/xml_document.h"

namespace q7 {
namespace {

// The items of the channels that write to `log`, the keys that occur only.
nlohmann::ordered_json Items(const ChannelTable& channels, const RunTally& tally,
                             std::string RunLogs::*log) {
  // Starts as an explicit object, so a log without items prints as {} and not as null.
  nlohmann::ordered_json items = nlohmann::ordered_json::object();
  for (const std::shared_ptr<Channel>& channel : channels) {
    if (channel->Log() != log) continue;
    for (const auto& [key, count] : FiguresOf(*channel, tally).items) {
      if (count > 0) items[std::string(key)] = count;
    }
  }
  return items;
}

nlohmann::ordered_json Tally(const ChannelFigures& figures) {
  nlohmann::ordered_json tally;
  tally[std::string(figures.doneName)] = figures.done;
  tally[std::string(figures.notDoneName)] = figures.notDone;
  // These keys appear only when the channel has such a figure, so a missing key differs from a
  // count of 0.
  if (figures.alreadySent) tally["already_sent"] = *figures.alreadySent;
  if (figures.givenUp) tally["given_up"] = *figures.givenUp;
  return tally;
}

}  // namespace

std::string ResultAttribute(const std::string& resultXml, const char* name) {
  XmlDocument result;
  // Text that does not parse gives the same empty string as a missing attribute, so callers cannot
  // tell them apart.
  if (!result.LoadXml(resultXml) || !result.DocumentElement()) return "";
  const Variant value = result.DocumentElement()->GetAttribute(name);
  return value.IsNull() ? "" : value.AsString();
}

std::string ResultFlag(const std::string& resultXml) { return ResultAttribute(resultXml, "success"); }

// An empty flag counts as an error too, so an unreadable result or one without the flag returns
// true.
bool ResultCarriesError(const std::string& resultXml) {
  const std::string flag = ResultFlag(resultXml);
  return flag != "0" && flag != "1";
}

std::string RunSummaryJson(const std::string& resultXml, const ChannelTable& channels,
                           const RunTally& tally, std::chrono::milliseconds duration) {
  nlohmann::ordered_json summary;
  summary["account"] = ResultAttribute(resultXml, "account");
  summary["year"] = ResultAttribute(resultXml, "year");
  summary["success"] = ResultFlag(resultXml);
  summary["items"] = nlohmann::ordered_json::object();
  for (const RunLogString& log : kRunLogStrings) {
    summary["items"][std::string(log.name)] = Items(channels, tally, log.text);
  }
  for (const std::shared_ptr<Channel>& channel : channels) {
    const ChannelFigures figures = FiguresOf(*channel, tally);
    summary[std::string(figures.name)] = Tally(figures);
  }
  summary["undelivered"] = tally.undelivered;
  summary["duration_ms"] = duration.count();
  // The indent of -1 keeps everything on one line. With the replace handler, bytes that are not
  // valid UTF-8 become U+FFFD, where the default handler would throw.
  return summary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace q7
