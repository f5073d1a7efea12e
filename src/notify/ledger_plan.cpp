/*
 * Asks the ledger about the notice as a whole, then drops single cards only where each card is
 * sent by itself.
 */
#include "notify/ledger_plan.h"

#include <vector>

namespace q7 {

void PlanWithLedger(const NoticeLedger& ledger, std::string_view channel,
                    const std::string& operatorId, bool perCard, PlannedNotice& notice) {
  switch (ledger.StateOf(channel, operatorId, notice.cards)) {
    // The cards stay as they were, so the plan still lists what was told.
    case NoticeState::kAlreadySent: notice.action = "already sent"; return;
    case NoticeState::kGivenUp: notice.action = "given up"; return;
    case NoticeState::kDue: break;
  }
  if (!perCard) return;
  std::vector<std::string> due;
  for (const std::string& card : notice.cards) {
    if (ledger.IsDue(channel, operatorId, card)) due.push_back(card);
  }
  notice.cards = std::move(due);
}

}  // namespace q7
