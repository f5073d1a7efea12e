/*
 * Fills the operator's catalog text with as many card numbers as one SMS part holds, by building
 * complete texts and measuring each one. Whole texts are measured because the separators and the
 * note on omitted cards take up room too. WithCards builds a candidate, FitsOneSmsPart judges it
 * and OperatorSmsText keeps the longest list that passed.
 */
#include "notify/operator_sms_text.h"

#include <utility>

#include "text/multi_lang.h"

namespace q7 {
namespace {

constexpr std::size_t kGsmPart = 160;
constexpr std::size_t kUcs2Part = 70;

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::size_t Septets(std::string_view ascii) {
  std::size_t septets = ascii.size();
  for (char c : ascii) {
    // Each of these characters adds one to the byte count, so "[A]" is 3 bytes but 5 septets.
    if (std::string_view("^{}\\[]~|").find(c) != std::string_view::npos) ++septets;
  }
  return septets;
}

std::size_t Utf16Units(std::string_view utf8) {
  std::size_t units = 0;
  for (char c : utf8) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Continuation bytes (binary 10xxxxxx) are skipped, so a two- or three-byte character counts
    // as 1 unit and a four-byte one as 2.
    if ((u & 0xC0) != 0x80) ++units;  // a character starts
    if (u >= 0xF0) ++units;           // beyond the BMP: a surrogate pair
  }
  return units;
}

// `text` with each "{name}" of `fields` replaced; other braces stay.
std::string Filled(const std::string& text, const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& [name, value] : fields) {
      // The names include their braces. Inserted values are not scanned again, so a card number
      // that contains "{count}" stays as it is.
      if (text.compare(at, name.size(), name) == 0) {
        out += value;
        at += name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[at++];
  }
  return out;
}

struct Catalog {
  std::string text, separator, more;
};

std::string WithCards(const Catalog& catalog, const std::vector<std::string>& cards, std::size_t shown,
                      const std::string& account, const std::string& period) {
  std::string list;
  for (std::size_t i = 0; i < shown; ++i) list += (i == 0 ? "" : catalog.separator) + cards[i];
  // With 5 cards and 2 shown, {rest} becomes 3 while {count} remains 5.
  if (shown < cards.size()) list += Filled(catalog.more, {{"{rest}", std::to_string(cards.size() - shown)}});
  return Filled(catalog.text, {{"{count}", std::to_string(cards.size())},
                               {"{account}", account},
                               {"{period}", period},
                               {"{cards}", list}});
}

}  // namespace

bool FitsOneSmsPart(std::string_view text) {
  return IsAscii(text) ? Septets(text) <= kGsmPart : Utf16Units(text) <= kUcs2Part;
}

std::string OperatorSmsText(const std::string& localeId, const std::vector<std::string>& cards,
                            const std::string& account, int16_t period) {
  const Catalog catalog{GetLangString("Q7.CW.FA.FAAlert.SmsPerOperator", localeId),
                        GetLangString("Q7.CW.FA.FAAlert.SmsCardSeparator", localeId),
                        GetLangString("Q7.CW.FA.FAAlert.SmsMoreCards", localeId)};
  const std::string periodText = std::to_string(period);
  // The full list is tried first because it needs no note on omitted cards, and so may fit where a
  // shorter list with the note does not.
  std::string all = WithCards(catalog, cards, cards.size(), account, periodText);
  if (FitsOneSmsPart(all)) return all;
  // One part holds a few dozen numbers at most: counting up stops early.
  std::string best = WithCards(catalog, cards, 0, account, periodText);
  // Stops at the first list that is too long and returns the one before it, or the text without
  // card numbers if not even one fits.
  for (std::size_t shown = 1; shown < cards.size(); ++shown) {
    std::string text = WithCards(catalog, cards, shown, account, periodText);
    if (!FitsOneSmsPart(text)) break;
    best = std::move(text);
  }
  return best;
}

}  // namespace q7
