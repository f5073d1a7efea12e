#pragma once
// `q7faalert bounces MAILDIR`: the delivery status notifications that reach
// the bounce address's Maildir, matched to their mail by its receipt token
// and recorded as bounced on the ledger's rows. A matched message moves to
// cur/ (seen); everything else stays in new/ for a person, and is counted.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "platform/clock.h"
#include "receipts/receipt.h"

namespace q7 {

struct BounceCounts {
  uint64_t recorded = 0;   // a bounce recorded on its rows
  uint64_t known = 0;      // matched, but the rows had it or were sent again since
  uint64_t later = 0;      // left in new/ for the next read: its mail's rows not written yet
  uint64_t unmatched = 0;  // left in new/: no report, no verifying token, no bounce
};

// A file larger than this is no bounce of these mails and is left unread.
inline constexpr std::size_t kLargestBounceBytes = 4u << 20;

// Reads every regular file in `maildir`/new. Throws Error naming the folder
// when it cannot be read or a matched message cannot be moved, and the
// recorder's errors (that message stays in new/, to be read again).
BounceCounts ReadBounces(const std::string& maildir, const std::string& secret,
                         ReceiptRecorder& recorder, const Clock& clock, std::ostream& log);

// The reason a bounce is recorded with: the status code and the diagnostic,
// every address in them shown as "<address>" (the ledger keeps no address).
std::string BounceReason(const std::string& status, const std::string& diagnostic);

}  // namespace q7
