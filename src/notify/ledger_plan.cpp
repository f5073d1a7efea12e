#include "notify/ledger_plan.h"

#include <vector>

namespace q7 {

void PlanWithLedger(const NoticeLedger& ledger, NoticeChannel channel,
                    const std::string& operatorId, bool perCard, PlannedNotice& notice) {
  std::vector<std::string> due;
  bool sent = true;
  for (const std::string& card : notice.cards) {
    if (ledger.IsDue(channel, operatorId, card)) {
      due.push_back(card);
    } else {
      sent = sent && ledger.WasSent(channel, operatorId, card);
    }
  }
  if (due.empty() && !notice.cards.empty()) {
    notice.action = sent ? "already sent" : "given up";
    return;
  }
  if (perCard) notice.cards = std::move(due);
}

}  // namespace q7
