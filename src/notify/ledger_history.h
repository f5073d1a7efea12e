#pragma once
// What the notice ledger holds for one account and year: who was told what,
// when, on which channel, with what outcome. Read by `q7faalert history`.
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/database/connection.h"

namespace q7 {

struct NoticeRecord {
  int32_t period = 0;
  std::string operatorId;
  std::string operatorName;  // from Ua_User; "" when the user row is gone
  std::string channel;       // the channel's name, as cChannel holds it
  std::string card;
  std::string outcome;       // "sent", "not_sent"
  int32_t attempts = 0;
  std::string firstAttempt, lastAttempt;  // UTC, "yyyy-mm-ddThh:mm:ssZ"
  std::string reason;                     // of the last attempt; "" when sent
  // With [delivery] receipts (HistoryQuery::receipts): what a delivery
  // report or a bounce said of the last attempt ("delivered", "failed",
  // "bounced", "buffered"; "" none yet), when (UTC) and why.
  std::optional<std::string> receipt = {};
  std::string receiptTime = {}, receiptReason = {};
};

struct HistoryQuery {
  std::string account;
  int32_t year = 0;
  std::optional<int32_t> period;
  std::optional<std::string> operatorId;
  // Also the receipt columns, which a ledger made before receipts lacks.
  bool receipts = false;
};

// The rows of `query`, by period, operator, channel and card, over the
// account connection `cn` (which reaches the system database as ZKSystem).
// Every row is given, whatever its channel. Throws the ledger's error for a
// system database without it (LedgerStatementError), and the database's own
// errors otherwise. A row whose iPeriod or iAttempts is no whole number of 32
// bits is still given, with 0 there, and one line on `warnings` names its key
// and the column.
std::vector<NoticeRecord> ReadNoticeHistory(Connection& cn, const HistoryQuery& query,
                                            std::ostream& warnings = std::cerr);

}  // namespace q7
