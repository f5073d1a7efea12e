#include "host/run_summary.h"

#include <map>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/xml/xml_document.h"

namespace q7 {
namespace {

// The log items' keys, as the channels write them.
constexpr const char* kPosted = "Q7.nb.nbalert.clssendmsg.00005";
constexpr const char* kNotPosted = "Q7.nb.nbalert.clssendmsg.00006";
constexpr const char* kSmsSent = "Q7.nb.nbalert.clssendmsg.00007";
constexpr const char* kSmsNotSent = "Q7.nb.nbalert.clssendmsg.00008";
constexpr const char* kNoMobile = "Q7.nb.nbalert.clssendmsg.00002";
constexpr const char* kMailSent = "Q7.nb.nbalert.clssendmsg.00009";
constexpr const char* kMailNotSent = "Q7.nb.nbalert.clssendmsg.00010";
constexpr const char* kNoAddress = "Q7.nb.nbalert.clssendmsg.00003";

using KeyCounts = std::map<std::string, long>;

// The number of items per key in a log string of "{resid:KEY}NAME  " items.
KeyCounts CountItems(std::string_view log) {
  constexpr std::string_view kOpen = "{resid:";
  KeyCounts counts;
  for (size_t at = log.find(kOpen); at != std::string_view::npos; at = log.find(kOpen, at)) {
    at += kOpen.size();
    const size_t close = log.find('}', at);
    if (close == std::string_view::npos) break;
    ++counts[std::string(log.substr(at, close - at))];
    at = close;
  }
  return counts;
}

long Count(const KeyCounts& counts, const char* key) {
  const auto it = counts.find(key);
  return it == counts.end() ? 0 : it->second;
}

nlohmann::ordered_json Tally(long done, const char* doneName, long notDone, const char* notDoneName) {
  nlohmann::ordered_json tally;
  tally[doneName] = done;
  tally[notDoneName] = notDone;
  return tally;
}

std::string ResultAttribute(const std::string& resultXml, const char* name) {
  XmlDocument result;
  if (!result.LoadXml(resultXml) || !result.DocumentElement()) return "";
  const Variant value = result.DocumentElement()->GetAttribute(name);
  return value.IsNull() ? "" : value.AsString();
}

}  // namespace

std::string ResultFlag(const std::string& resultXml) { return ResultAttribute(resultXml, "success"); }

bool ResultCarriesError(const std::string& resultXml) {
  const std::string flag = ResultFlag(resultXml);
  return flag != "0" && flag != "1";
}

std::string RunSummaryJson(const std::string& resultXml, const RunLogs& logs,
                           std::chrono::milliseconds duration) {
  const KeyCounts sms = CountItems(logs.SmsString);
  const KeyCounts mail = CountItems(logs.MailString);
  const KeyCounts info = CountItems(logs.sInfoString);
  nlohmann::ordered_json summary;
  summary["account"] = ResultAttribute(resultXml, "account");
  summary["year"] = ResultAttribute(resultXml, "year");
  summary["success"] = ResultFlag(resultXml);
  summary["items"] = {{"SmsString", sms}, {"MailString", mail}, {"sInfoString", info}};
  summary["rows"] = Tally(Count(info, kPosted), "posted", Count(info, kNotPosted), "not_posted");
  summary["sms"] = Tally(Count(sms, kSmsSent), "sent",
                         Count(sms, kSmsNotSent) + Count(sms, kNoMobile), "not_sent");
  summary["mail"] = Tally(Count(mail, kMailSent), "sent",
                          Count(mail, kMailNotSent) + Count(mail, kNoAddress), "not_sent");
  summary["duration_ms"] = duration.count();
  return summary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace q7
