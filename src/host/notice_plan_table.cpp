#include "host/notice_plan_table.h"

#include <algorithm>
#include <array>
#include <vector>

namespace q7 {
namespace {

constexpr size_t kColumns = 6;
using Row = std::array<std::string, kColumns>;

// Whether the character `c` takes two columns on a terminal: the East Asian
// wide and full-width ranges.
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The columns UTF-8 `text` takes on a terminal, so that names in Chinese
// keep the table aligned.
size_t Width(const std::string& text) {
  size_t width = 0;
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (size_t i = 1; i < length && at + i < text.size(); ++i) {
      c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    width += IsWide(c) ? 2 : 1;
    at += length;
  }
  return width;
}

std::string Joined(const std::vector<std::string>& cards) {
  std::string text;
  for (const std::string& card : cards) text += (text.empty() ? "" : ",") + card;
  return text;
}

// A control character in a name or contact would move the terminal's
// cursor: it is shown as '?'.
std::string Printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

}  // namespace

std::string NoticePlanTable(const NoticePlan& plan) {
  std::vector<Row> rows{{"OPERATOR", "CHANNEL", "LANGUAGE", "CONTACT", "CARDS", "ACTION"}};
  for (const PlannedNotice& notice : plan) {
    rows.push_back({Printable(notice.operatorId + " " + notice.operatorName), notice.channel,
                    Printable(notice.language), Printable(notice.contact),
                    Printable(Joined(notice.cards)), notice.action});
  }
  std::array<size_t, kColumns> widths{};
  for (const Row& row : rows) {
    for (size_t i = 0; i < kColumns; ++i) widths[i] = std::max(widths[i], Width(row[i]));
  }
  std::string table;
  for (const Row& row : rows) {
    std::string line;
    for (size_t i = 0; i < kColumns; ++i) {
      line += row[i];
      if (i + 1 < kColumns) line.append(widths[i] - Width(row[i]) + 2, ' ');
    }
    table += line + "\n";
  }
  return table;
}

}  // namespace q7
