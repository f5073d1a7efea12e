#pragma once
// A dry run as a host's program reads it through q7faalert_dry_run.
#include <string>

#include "notify/notice_plan.h"

namespace q7 {

// One JSON object: {"notices":[{"operator":"u1","name":"Lee","channel":"sms",
// "language":"en-US","contact":"138****1234","cards":["C1","C2"],
// "action":"send"},…],"result":"<alert …/>"}, the notices in the run's
// order. Bytes that are no UTF-8 become U+FFFD.
std::string DryRunJson(const NoticePlan& plan, const std::string& result);

}  // namespace q7
