/*
 * Builds the plan's table as one string in three steps: make the cells printable, find each
 * column's widest cell, then pad. Widths are measured after TerminalText has run, so they fit what
 * is really shown.
 */
#include "cli/notice_plan_table.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/terminal_text.h"

namespace q7 {
namespace {

constexpr size_t kColumns = 6;
using Row = std::array<std::string, kColumns>;

std::string Joined(const std::vector<std::string>& cards) {
  std::string text;
  for (const std::string& card : cards) text += (text.empty() ? "" : ",") + card;
  return text;
}

}  // namespace

std::string NoticePlanTable(const NoticePlan& plan) {
  std::vector<Row> rows{{"OPERATOR", "CHANNEL", "LANGUAGE", "CONTACT", "CARDS", "ACTION"}};
  for (const PlannedNotice& notice : plan) {
    // Id and name are joined into one cell, so they share a column and are measured together.
    rows.push_back({TerminalText(notice.operatorId + " " + notice.operatorName), notice.channel,
                    TerminalText(notice.language), TerminalText(notice.contact),
                    TerminalText(Joined(notice.cards)), notice.action});
  }
  // The braces start the widths at zero, which the maximum below relies on.
  std::array<size_t, kColumns> widths{};
  for (const Row& row : rows) {
    for (size_t i = 0; i < kColumns; ++i) widths[i] = std::max(widths[i], TerminalWidth(row[i]));
  }
  std::string table;
  for (const Row& row : rows) {
    std::string line;
    for (size_t i = 0; i < kColumns; ++i) {
      line += row[i];
      // A cell of width 7 in a column of width 10 gets 5 blanks. The last column gets none, so its
      // padding never trails.
      if (i + 1 < kColumns) line.append(widths[i] - TerminalWidth(row[i]) + 2, ' ');
    }
    table += line + "\n";
  }
  return table;
}

}  // namespace q7
