/*
 * Turns notice records into either JSON lines or a table. For the table, each record becomes a row
 * of ten strings, and each string passes through Showable, which replaces what a terminal might
 * act on and measures the columns it takes. All rows are gathered before any is written, because
 * the aligned form needs the widest cell of each column first. The JSON form takes the records
 * directly and leaves the escaping to the library.
 */
#include "host/history_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace q7 {
namespace {

constexpr size_t kColumns = 10;
using Row = std::array<std::string, kColumns>;

// The order here must match RowOf, since cells and titles are paired by position alone.
const Row kHeader = {"PERIOD", "OPERATOR", "NAME",          "CHANNEL",      "CARD",
                     "OUTCOME", "ATTEMPTS", "FIRST ATTEMPT", "LAST ATTEMPT", "REASON"};

Row RowOf(const NoticeRecord& r) {
  return {std::to_string(r.period), r.operatorId,  r.operatorName,          r.channel,
          r.card,                   r.outcome,     std::to_string(r.attempts), r.firstAttempt,
          r.lastAttempt,            r.reason};
}

// The length of the UTF-8 sequence that `lead` opens; 0 for a byte that
// opens none.
size_t SequenceLength(unsigned char lead) {
  // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong forms, and leads
  // above 0xF4 would exceed U+10FFFF.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

char32_t CodePoint(const std::string& text, size_t at, size_t length) {
  // The mask keeps the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
  // For C3 A9 this gives 3, then 3 * 64 + 0x29 = 0xE9. The caller must have checked the sequence
  // with IsContinuation.
  char32_t c = static_cast<unsigned char>(text[at]) & (length == 1 ? 0x7F : 0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return c;
}

bool IsContinuation(const std::string& text, size_t at, size_t length) {
  // A sequence cut off by the end of the text is refused before any byte past the end is read.
  if (at + length > text.size()) return false;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

// C0 and C1 controls and DEL: a terminal may act on any of them.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// East Asian wide and fullwidth characters take two columns of a terminal.
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

struct Shown {
  std::string text;
  // Counted in terminal columns, not bytes: an accented letter of two bytes has width 1.
  size_t width = 0;
};

// `text` as it can go to a terminal: controls and bytes that are not UTF-8
// become "?".
Shown Showable(const std::string& text) {
  Shown shown;
  for (size_t at = 0; at < text.size();) {
    size_t length = SequenceLength(static_cast<unsigned char>(text[at]));
    if (length == 0 || !IsContinuation(text, at, length)) {
      // Only one byte is skipped, so a valid character right after a broken one is kept: E4
      // followed by "a" gives "?a" with width 2.
      shown.text += '?', ++shown.width, ++at;
      continue;
    }
    const char32_t c = CodePoint(text, at, length);
    // Tested on the decoded character, because the C1 controls take two bytes in UTF-8.
    if (IsControl(c)) {
      shown.text += '?', ++shown.width;
    } else {
      shown.text.append(text, at, length);
      shown.width += IsWide(c) ? 2 : 1;
    }
    at += length;
  }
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
      // Pads by display width plus a gap of two. Under the title PERIOD, width 6, the cell "12"
      // gets 6 - 2 + 2 = 6 spaces.
      if (i + 1 < kColumns) line.append(widths[i] - row[i].width + 2, ' ');
    }
    // Empty cells at the end of a row would leave trailing spaces. For a line of spaces only, npos
    // + 1 is 0 and the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << "\n";
  }
}

}  // namespace

void WriteHistoryJsonLines(std::ostream& out, const std::vector<NoticeRecord>& records) {
  for (const NoticeRecord& r : records) {
    // ordered_json keeps the keys in the order of assignment; the plain json type would sort them.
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
    // With the replace handler, bytes that are not UTF-8 become U+FFFD; the default handler would
    // throw.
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
    // A tab or line break inside a value has already become "?", so each tab separates two columns
    // and each newline ends a row.
    for (size_t i = 0; i < kColumns; ++i) out << row[i].text << (i + 1 < kColumns ? '\t' : '\n');
  }
}

}  // namespace q7
