#pragma once
// A dry run's plan as a table for a terminal: one line per operator and
// channel, columns padded to their widest cell.
#include <string>

#include "notify/notice_plan.h"

namespace q7 {

// A header line and one line per notice: operator (id and name), channel,
// language, contact, cards (comma-separated), action. Values from the rows
// are shown through TerminalText (platform/terminal_text.h).
std::string NoticePlanTable(const NoticePlan& plan);

}  // namespace q7
