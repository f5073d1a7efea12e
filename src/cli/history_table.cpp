/*
 * Turns notice records into lines of text, a header first and then one row per record. Header and
 * RowOf build raw cells in the same column order, and each cell passes through Showable, so its
 * printable text and display width are settled before any layout. The finished rows then go either
 * to WriteAligned, which needs them all to find the widths, or straight out with tabs.
 */
#include "cli/history_table.h"

#include <algorithm>
#include <vector>
#include <cstdint>
#include <string>

#include "platform/terminal_text.h"

namespace q7 {
namespace {

using Row = std::vector<std::string>;

// With receipts, three columns more.
Row Header(bool receipts) {
  Row header = {"PERIOD", "OPERATOR", "NAME",          "CHANNEL",      "CARD",
                "OUTCOME", "ATTEMPTS", "FIRST ATTEMPT", "LAST ATTEMPT", "REASON"};
  if (receipts) header.insert(header.end(), {"RECEIPT", "RECEIPT TIME", "RECEIPT REASON"});
  return header;
}

Row RowOf(const NoticeRecord& r) {
  Row row = {std::to_string(r.period), r.operatorId,  r.operatorName,          r.channel,
             r.card,                   r.outcome,     std::to_string(r.attempts), r.firstAttempt,
             r.lastAttempt,            r.reason};
  // These three must keep the order Header gives them: a record with a receipt has thirteen cells,
  // one without has ten.
  if (r.receipt) row.insert(row.end(), {*r.receipt, r.receiptTime, r.receiptReason});
  return row;
}

struct Shown {
  std::string text;
  size_t width = 0;
};

Shown Showable(const std::string& text) {
  Shown shown{TerminalText(text)};
  shown.width = TerminalWidth(shown.text);
  return shown;
}

void WriteAligned(std::ostream& out, const std::vector<std::vector<Shown>>& rows) {
  // The header is added first, so front() exists even without records. Its cell count is applied
  // to each row.
  const size_t columns = rows.front().size();
  std::vector<size_t> widths(columns);
  for (const auto& row : rows) {
    for (size_t i = 0; i < columns; ++i) widths[i] = std::max(widths[i], row[i].width);
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < columns; ++i) {
      line += row[i].text;
      // Counts display width, not bytes: a cell of width 4 in a column of width 6 gets 4 blanks, 2
      // to fill the column and 2 as the gap.
      if (i + 1 < columns) line.append(widths[i] - row[i].width + 2, ' ');
    }
    // Empty cells at the end would leave padding behind. On a line of blanks only, npos + 1 wraps
    // to 0 and the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << "\n";
  }
}

}  // namespace

void WriteHistoryTable(std::ostream& out, const std::vector<NoticeRecord>& records, bool aligned) {
  std::vector<std::vector<Shown>> rows;
  rows.reserve(records.size() + 1);
  auto add = [&rows](const Row& row) {
    std::vector<Shown> shown;
    for (const std::string& text : row) shown.push_back(Showable(text));
    rows.push_back(std::move(shown));
  };
  add(Header(!records.empty() && records.front().receipt.has_value()));
  for (const NoticeRecord& r : records) add(RowOf(r));
  if (aligned) return WriteAligned(out, rows);
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) out << row[i].text << (i + 1 < row.size() ? '\t' : '\n');
  }
}

}  // namespace q7
