#pragma once
// What a delivery report or a bounce said of one message, as the ledger
// keeps it beside the notice's outcome.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "notify/receipt_key.h"

namespace q7 {

enum class ReceiptState {
  kBuffered,   // the SMS centre holds it for a phone not reachable yet
  kDelivered,  // the phone has it: final
  kFailed,     // the SMS centre gave it up; due again
  kBounced,    // the mail server gave it up; due again
};

// "buffered", "delivered", "failed", "bounced": the ledger's cReceipt.
std::string_view ReceiptStateName(ReceiptState state);
std::optional<ReceiptState> ReceiptStateNamed(std::string_view name);

struct Receipt {
  ReceiptState state = ReceiptState::kBuffered;
  // The SMS centre's reason (failed), or the status code and diagnostic of
  // a bounce; "" when there is none. Plain text of at most kLongestReason
  // bytes, shown as TerminalText shows it.
  std::string reason;
  std::chrono::system_clock::time_point at;
};

inline constexpr std::size_t kLongestReason = 200;

// `text` as a Receipt's reason: controls and invalid UTF-8 as '?', blanks
// folded, cut to kLongestReason bytes at a character's end.
std::string ReceiptReason(std::string_view text);

// What became of a receipt handed to a ReceiptRecorder.
enum class RecordOutcome {
  kRecorded,
  // No row has the key's attempt yet: a run commits an operator's rows
  // after the operator's turn, and a report can be faster.
  kNotYet,
  // The rows were sent again since (the key's attempt is not their last),
  // hold a final state already, or the same state: a replayed or late
  // report changes nothing.
  kStale,
};

// Records receipt states on the ledger rows of the message with a key: the
// one place where a report or a bounce writes anything.
class ReceiptRecorder {
 public:
  virtual ~ReceiptRecorder() = default;
  // Throws Error when the store could not be read or written.
  virtual RecordOutcome Record(const ReceiptKey& key, const Receipt& receipt) = 0;
};

}  // namespace q7
