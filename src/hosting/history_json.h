#pragma once
// The notices of a request's history as a program reads them: `history
// --json` prints them, q7faalert_history answers with them.
#include <ostream>
#include <vector>

#include "notify/ledger_history.h"

namespace q7 {

// One JSON object per line: {"period":12,"operator":"u1","name":"Lee",
// "channel":"sms","card":"C1","outcome":"sent","attempts":1,
// "first_attempt":"2026-12-03T07:00:01Z","last_attempt":"…","reason":""},
// with "receipt", "receipt_time" and "receipt_reason" after them where the
// query read the receipt columns.
// Bytes that are no UTF-8 become U+FFFD.
void WriteHistoryJsonLines(std::ostream& out, const std::vector<NoticeRecord>& records);

}  // namespace q7
