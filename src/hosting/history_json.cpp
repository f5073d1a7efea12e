/*
 * Prints each record as its own compact JSON line, in the order given and without an enclosing
 * array.
 */
#include "hosting/history_json.h"

#include <nlohmann/json.hpp>

namespace q7 {

void WriteHistoryJsonLines(std::ostream& out, const std::vector<NoticeRecord>& records) {
  for (const NoticeRecord& r : records) {
    nlohmann::ordered_json line;
    line["period"] = r.period;
    line["operator"] = r.operatorId;
    line["name"] = r.operatorName;
    line["channel"] = r.channel;
    line["card"] = r.card;
    line["outcome"] = r.outcome;
    line["attempts"] = r.attempts;
    line["first_attempt"] = r.firstAttempt;
    line["last_attempt"] = r.lastAttempt;
    line["reason"] = r.reason;
    // Without a receipt all three keys are left out, not written as null.
    if (r.receipt) {
      line["receipt"] = *r.receipt;
      line["receipt_time"] = r.receiptTime;
      line["receipt_reason"] = r.receiptReason;
    }
    // The default handler would throw on invalid UTF-8 after earlier lines had gone out.
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  }
}

}  // namespace q7
