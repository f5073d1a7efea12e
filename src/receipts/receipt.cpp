/*
 * Holds the names of the receipt states and makes the reason text fit for the ledger. Both lookups
 * read one table, so a state and its name convert back and forth alike.
 */
#include "receipts/receipt.h"

#include <array>
#include <utility>

#include "platform/terminal_text.h"

namespace q7 {
namespace {

constexpr std::array<std::pair<ReceiptState, std::string_view>, 4> kNames = {{
    {ReceiptState::kBuffered, "buffered"},
    {ReceiptState::kDelivered, "delivered"},
    {ReceiptState::kFailed, "failed"},
    {ReceiptState::kBounced, "bounced"},
}};

}  // namespace

// A new state needs a row in kNames, or it gets "" here.
std::string_view ReceiptStateName(ReceiptState state) {
  for (const auto& [known, name] : kNames) {
    if (known == state) return name;
  }
  return "";
}

std::optional<ReceiptState> ReceiptStateNamed(std::string_view name) {
  for (const auto& [state, known] : kNames) {
    if (known == name) return state;
  }
  return std::nullopt;
}

std::string ReceiptReason(std::string_view text) {
  // Blanks (line ends of a folded header included) fold to one space first,
  // so that TerminalText shows only what is no blank.
  std::string folded;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (!blank) {
      folded += c;
    } else if (!folded.empty() && folded.back() != ' ') {
      folded += ' ';
    }
  }
  while (!folded.empty() && folded.back() == ' ') folded.pop_back();
  std::string shown = TerminalText(folded);
  if (shown.size() <= kLongestReason) return shown;
  // shown[end] is the first byte to be dropped. If it continues a character, the cut moves back to
  // that character's start: for a two-byte character at bytes 199 and 200, end goes from 200 to
  // 199 and the whole character is left out.
  std::size_t end = kLongestReason;
  while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) --end;
  shown.resize(end);
  return shown;
}

}  // namespace q7
