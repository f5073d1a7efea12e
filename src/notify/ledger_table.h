#pragma once
// What the project knows of the notice ledger's table,
// ZKSystem..FA_NoticeLedger (schema/system.sql): its name, the texts its
// cOutcome and cLastReason hold, how a row's key and a time are written, and
// the one error a system database without it gives. The run's ledger
// (notice_ledger.h) and the history query (ledger_history.h) both read it
// through this.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace q7 {

// The table as a statement on the account connection names it.
inline constexpr std::string_view kLedgerTable = "ZKSystem..FA_NoticeLedger";

// cOutcome.
inline constexpr std::string_view kOutcomeSent = "sent";
inline constexpr std::string_view kOutcomeNotSent = "not_sent";

// Why a notice was not sent, as cLastReason holds it: never an address, a
// number or a secret.
inline constexpr std::string_view kReasonConnectionFailed = "connection failed";
inline constexpr std::string_view kReasonRefused = "refused";
inline constexpr std::string_view kReasonNotSent = "not sent";
inline constexpr std::string_view kReasonHeldBack = "held back";
// The operator had no number or address for the channel: no attempt.
inline constexpr std::string_view kReasonNoContact = "no contact";
// Recorded as sent without a delivery (alert --mark-sent): a period that an
// older version told.
inline constexpr std::string_view kReasonMarkedSent = "marked sent";

// The key of a ledger row as a line of stderr names it ("001 2026 12 u1 sms
// C1"); a control character of the stored texts (C0, DEL, C1) shows as '?',
// so that a row cannot write to the terminal.
std::string LedgerRowKey(std::string_view account, int32_t year, std::string_view period,
                         std::string_view operatorId, std::string_view channel,
                         std::string_view card);

// `text` as a line of stderr shows a stored text: C0, DEL and C1 as '?'.
void AppendShownText(std::string& line, std::string_view text);

// The time of an attempt as the ledger stores it: UTC, "yyyy-mm-ddThh:mm:ssZ".
std::string LedgerTimeText(std::chrono::system_clock::time_point t);

// The error of a statement on the ledger: a system database without the
// table (a command-text error) becomes one that says so and how to add it,
// keeping the engine's text; any other error stays as it is.
Error LedgerStatementError(const Error& e);

}  // namespace q7
