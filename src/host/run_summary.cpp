/*
 * Builds the one-line JSON summary of a run from two sources: the result XML's root attributes
 * give account, year and success flag, and the RunTally gives the counts. XML that does not parse,
 * or an absent attribute, becomes an empty string, so a summary still comes out.
 */
#include "host/run_summary.h"

#include <initializer_list>
#include <utility>
#include <nlohmann/json.hpp>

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

// The items of one log string per key, the keys that occur only.
nlohmann::ordered_json Items(std::initializer_list<std::pair<const char*, long>> counts) {
  // Starting from an object makes a log string without items print as {} instead of null.
  nlohmann::ordered_json items = nlohmann::ordered_json::object();
  for (const auto& [key, count] : counts) {
    if (count > 0) items[key] = count;
  }
  return items;
}

// Unlike Items, this keeps zero counts, so both names are present in every tally.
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
  // A missing flag or unreadable XML arrives here as an empty string and so counts as an error as
  // well.
  return flag != "0" && flag != "1";
}

std::string RunSummaryJson(const std::string& resultXml, const RunTally& tally,
                           std::chrono::milliseconds duration) {
  nlohmann::ordered_json summary;
  summary["account"] = ResultAttribute(resultXml, "account");
  summary["year"] = ResultAttribute(resultXml, "year");
  summary["success"] = ResultFlag(resultXml);
  summary["items"] = {
      {"SmsString", Items({{kSmsSent, tally.smsSent}, {kSmsNotSent, tally.smsNotSent},
                           {kNoMobile, tally.noMobile}})},
      {"MailString", Items({{kMailSent, tally.mailSent}, {kMailNotSent, tally.mailNotSent},
                            {kNoAddress, tally.noAddress}})},
      {"sInfoString", Items({{kPosted, tally.posted}, {kNotPosted, tally.notPosted}})}};
  summary["rows"] = Tally(tally.posted, "posted", tally.notPosted, "not_posted");
  // A missing mobile number counts as not sent: smsSent 5, smsNotSent 2 and noMobile 1 give sent 5
  // and not_sent 3, while items above lists the 2 and the 1 under separate keys.
  summary["sms"] = Tally(tally.smsSent, "sent", tally.smsNotSent + tally.noMobile, "not_sent");
  summary["mail"] = Tally(tally.mailSent, "sent", tally.mailNotSent + tally.noAddress, "not_sent");
  summary["undelivered"] = tally.undelivered;
  summary["duration_ms"] = duration.count();
  // Indent -1 keeps the text on one line. Invalid UTF-8 is replaced, where the default handler
  // would throw and lose the summary.
  return summary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace q7
