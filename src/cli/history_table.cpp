#include "cli/history_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/terminal_text.h"

namespace q7 {
namespace {

constexpr size_t kColumns = 10;
using Row = std::array<std::string, kColumns>;

const Row kHeader = {"PERIOD", "OPERATOR", "NAME",          "CHANNEL",      "CARD",
                     "OUTCOME", "ATTEMPTS", "FIRST ATTEMPT", "LAST ATTEMPT", "REASON"};

Row RowOf(const NoticeRecord& r) {
  return {std::to_string(r.period), r.operatorId,  r.operatorName,          r.channel,
          r.card,                   r.outcome,     std::to_string(r.attempts), r.firstAttempt,
          r.lastAttempt,            r.reason};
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

void WriteAligned(std::ostream& out, const std::vector<std::array<Shown, kColumns>>& rows) {
  std::array<size_t, kColumns> widths{};
  for (const auto& row : rows) {
    for (size_t i = 0; i < kColumns; ++i) widths[i] = std::max(widths[i], row[i].width);
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < kColumns; ++i) {
      line += row[i].text;
      if (i + 1 < kColumns) line.append(widths[i] - row[i].width + 2, ' ');
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << "\n";
  }
}

}  // namespace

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
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  }
}

void WriteHistoryTable(std::ostream& out, const std::vector<NoticeRecord>& records, bool aligned) {
  std::vector<std::array<Shown, kColumns>> rows;
  rows.reserve(records.size() + 1);
  auto add = [&rows](const Row& row) {
    std::array<Shown, kColumns> shown;
    for (size_t i = 0; i < kColumns; ++i) shown[i] = Showable(row[i]);
    rows.push_back(std::move(shown));
  };
  add(kHeader);
  for (const NoticeRecord& r : records) add(RowOf(r));
  if (aligned) return WriteAligned(out, rows);
  for (const auto& row : rows) {
    for (size_t i = 0; i < kColumns; ++i) out << row[i].text << (i + 1 < kColumns ? '\t' : '\n');
  }
}

}  // namespace q7
