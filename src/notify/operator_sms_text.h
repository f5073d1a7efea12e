#pragma once
// The one SMS an operator gets with [sms] per_operator: how many assets reach
// the end of their depreciation life, the account, the period, and as many
// card numbers as one SMS part holds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace q7 {

// Whether the UTF-8 `text` goes as one SMS part, as the SMS library sends it:
// an ASCII text as GSM 7-bit, at most 160 septets (each of ^ { } \ [ ] ~ |
// takes two), any other as UCS-2, at most 70 UTF-16 units.
bool FitsOneSmsPart(std::string_view text);

// The catalog text "Q7.CW.FA.FAAlert.SmsPerOperator" in `localeId` with
// {count}, {account}, {period} and {cards} filled in. {cards} holds the first
// card numbers of `cards`, joined by "Q7.CW.FA.FAAlert.SmsCardSeparator", as
// many as keep the text in one part; when some are left out,
// "Q7.CW.FA.FAAlert.SmsMoreCards" follows with {rest}, the number left out.
// A text that is too long even without any card number goes as it is.
std::string OperatorSmsText(const std::string& localeId, const std::vector<std::string>& cards,
                            const std::string& account, int16_t period);

}  // namespace q7
