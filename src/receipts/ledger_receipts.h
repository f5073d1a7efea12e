#pragma once
// Receipt states on the rows of the notice ledger (ZKSystem..FA_NoticeLedger,
// its columns cReceipt, dReceipt and cReceiptReason), over a connection that
// reaches the system database as ZKSystem.
//
// A receipt goes on the rows of its key that were sent by the key's attempt:
// none yet when no row has the key's attempt (its run has not committed it),
// none when the rows were sent again since (a report about an older send),
// none when they already hold a final state (delivered, failed, bounced) or
// the same one, so that a report replayed changes nothing.
#include "platform/database/connection.h"
#include "receipts/receipt.h"

namespace q7 {

class LedgerReceipts : public ReceiptRecorder {
 public:
  explicit LedgerReceipts(Connection& cn) : cn_(cn) {}
  // Throws Error naming the columns when the table lacks them, and the
  // database's errors.
  RecordOutcome Record(const ReceiptKey& key, const Receipt& receipt) override;
  // Reads no row but needs the receipt columns: throws the error Record
  // would, before a receiver listens or a bounce is read.
  void ProveColumns();

 private:
  Connection& cn_;
};

}  // namespace q7
