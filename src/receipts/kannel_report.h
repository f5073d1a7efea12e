#pragma once
// What a Kannel report's type (the d argument of its dlr-url call,
// platform/kannel_report_query.h) means for a notice.
#include <optional>
#include <string_view>

#include "receipts/receipt.h"

namespace q7 {

// The receipt state of a report type; nullopt for a type the SMS library
// does not ask for.
std::optional<ReceiptState> KannelReportState(std::string_view type);

}  // namespace q7
