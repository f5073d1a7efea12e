#pragma once
// With [delivery] receipts: the token a channel gives the delivery library
// for the message it is about to send, so that Kannel's delivery reports and
// the mail server's bounces name the message's ledger rows.
#include <span>
#include <string>
#include <string_view>

#include "notify/run_context.h"

namespace q7 {

// The token of the message to `operatorId` on `channel` about `cards`: the
// key of its rows (the one card, or "" for a message about several) and the
// attempt it is. "" when the run keeps no receipts (receipts off, or no
// ledger). Throws Error 5 for a key no token can carry.
std::string MessageReceiptToken(const RunContext& run, std::string_view channel,
                                const std::string& operatorId, std::span<const std::string> cards,
                                bool oneCard);

[[noreturn]] void ThrowNoReceiptEntry(std::string_view channel);

// Hands a token (none when empty) to the library; a library that takes none
// with receipts on is an error that says so (Error 453).
template <class Library>
void GiveReceiptToken(Library& library, const std::string& token, std::string_view channel) {
  if (token.empty()) return;
  if (!library.SetReceiptToken(token)) ThrowNoReceiptEntry(channel);
}

}  // namespace q7
