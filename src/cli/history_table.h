#pragma once
// The notices of `q7faalert history` as a person or a program reads them.
#include <ostream>
#include <vector>

#include "notify/ledger_history.h"

namespace q7 {

// One JSON object per line: {"period":12,"operator":"u1","name":"Lee",
// "channel":"sms","card":"C1","outcome":"sent","attempts":1,
// "first_attempt":"2026-12-03T07:00:01Z","last_attempt":"…","reason":""}.
void WriteHistoryJsonLines(std::ostream& out, const std::vector<NoticeRecord>& records);

// A header line and one line per notice. `aligned`: columns padded to their
// widest value (wide characters count two), for a terminal; otherwise
// separated by one tab, for cut and awk. Every value is shown through
// TerminalText (platform/terminal_text.h), so that no name can move the
// cursor, end a line or reorder it.
void WriteHistoryTable(std::ostream& out, const std::vector<NoticeRecord>& records, bool aligned);

}  // namespace q7
