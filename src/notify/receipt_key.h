#pragma once
// What names one message to an operator in the notice ledger: the key of
// its rows and the attempt it was, so that a report about an earlier send of
// the same notice (or the same report twice) can be told apart.
#include <cstdint>
#include <string>

namespace q7 {

struct ReceiptKey {
  std::string account;
  int32_t year = 0;
  int16_t period = 0;
  std::string operatorId;
  std::string channel;  // "sms" or "mail", as the ledger's cChannel holds it
  // The card the message was about; "" for one message about every card the
  // operator was told on the channel (a mail, an SMS of [sms] per_operator).
  std::string card;
  int32_t attempt = 0;  // the ledger's iAttempts that this send made

  bool operator==(const ReceiptKey&) const = default;
};

}  // namespace q7
