/*
 * Copies each planned notice into a JSON array, then serialises it with the run's result text.
 */
#include "capi/notice_plan_json.h"

#include <nlohmann/json.hpp>

namespace q7 {

std::string DryRunJson(const NoticePlan& plan, const std::string& result) {
  // ordered_json keeps keys as inserted; plain json would sort them.
  nlohmann::ordered_json notices = nlohmann::ordered_json::array();
  for (const PlannedNotice& notice : plan) {
    nlohmann::ordered_json item;
    item["operator"] = notice.operatorId;
    item["name"] = notice.operatorName;
    item["channel"] = notice.channel;
    item["language"] = notice.language;
    item["contact"] = notice.contact;
    item["cards"] = notice.cards;
    item["action"] = notice.action;
    notices.push_back(std::move(item));
  }
  nlohmann::ordered_json dryRun;
  dryRun["notices"] = std::move(notices);
  dryRun["result"] = result;
  // Indent -1 keeps everything on one line; the default strict handler would throw on invalid
  // UTF-8.
  return dryRun.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace q7
