/*
 * Builds the receipt token for a message about to be sent, from the run's account and period, the
 * operator, the channel and the ledger's next attempt number, and raises the error for a library
 * that cannot take one.
 */
#include "notify/receipt_tokens.h"

#include "notify/notice_ledger.h"
#include "notify/receipt_token.h"
#include "platform/conversions.h"
#include "platform/error.h"

namespace q7 {

std::string MessageReceiptToken(const RunContext& run, std::string_view channel,
                                const std::string& operatorId, std::span<const std::string> cards,
                                bool oneCard) {
  const Settings::Delivery& delivery = run.settings().delivery;
  // GiveReceiptToken passes over an empty token, so a message without receipts goes on without an
  // error.
  if (!delivery.receipts || !run.ledger) return "";
  // The initializers follow ReceiptKey's member order. The card stays empty when `cards` is, even
  // with `oneCard`, as front() needs an element.
  const ReceiptKey key{run.account,
                       ToLong(Variant(run.year)),
                       run.period,
                       operatorId,
                       std::string(channel),
                       oneCard && !cards.empty() ? cards.front() : std::string(),
                       run.ledger->NextAttempt(channel, operatorId, cards)};
  return MakeReceiptToken(key, delivery.receipt_key);
}

void ThrowNoReceiptEntry(std::string_view channel) {
  throw Error(errnum::kEntryPointNotFound,
              "The " + std::string(channel) + " library takes no receipt token (its SetReceiptToken), "
              "which [delivery] receipts needs");
}

}  // namespace q7
