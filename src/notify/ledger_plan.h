#pragma once
// What a dry run shows of a notice when the run keeps the notice ledger: the
// cards the run would still tell and whether it would send at all.
#include <string>

#include "notify/notice_ledger.h"
#include "notify/notice_plan.h"

namespace q7 {

// Narrows `notice` (action "send", every card of the operator) by the
// ledger. With `perCard` (one SMS per asset) only the due cards stay;
// otherwise (one mail, one SMS per operator) the notice goes with every card
// when any is due. A notice with nothing due becomes "already sent" when
// each of its cards was sent, else "given up" ([delivery] max_attempts).
void PlanWithLedger(const NoticeLedger& ledger, std::string_view channel,
                    const std::string& operatorId, bool perCard, PlannedNotice& notice);

}  // namespace q7
