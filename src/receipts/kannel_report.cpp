/*
 * Maps a report type to a receipt state by exact text, so "01" and "" give nullopt.
 */
#include "receipts/kannel_report.h"

namespace q7 {

std::optional<ReceiptState> KannelReportState(std::string_view type) {
  if (type == "1") return ReceiptState::kDelivered;
  if (type == "2" || type == "16") return ReceiptState::kFailed;
  if (type == "4") return ReceiptState::kBuffered;
  return std::nullopt;
}

}  // namespace q7
