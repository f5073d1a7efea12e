#pragma once
// The notices of `q7faalert history` as a person reads them (a program
// reads them as hosting/history_json.h writes them).
#include <ostream>
#include <vector>

#include "notify/ledger_history.h"

namespace q7 {

// A header line and one line per notice. `aligned`: columns padded to their
// widest value (wide characters count two), for a terminal; otherwise
// separated by one tab, for cut and awk. Every value is shown through
// TerminalText (platform/terminal_text.h), so that no name can move the
// cursor, end a line or reorder it.
void WriteHistoryTable(std::ostream& out, const std::vector<NoticeRecord>& records, bool aligned);

}  // namespace q7
