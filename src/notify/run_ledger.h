#pragma once
// Whether a run keeps the notice ledger, and the ledger it keeps: with
// [delivery] once_per_period, when a switched-on channel keeps it. The
// dispatch loop and `check` make it the same way.
#include <optional>
#include <string>
#include <vector>

#include "notify/channel_table.h"
#include "notify/notice_ledger.h"
#include "notify/run_context.h"

namespace q7 {

// The names of the channels of `table` that keep the ledger: the channels
// whose rows the ledger reads.
std::vector<std::string> LedgerChannelNames(const ChannelTable& table);

// The ledger of the run's account, year and period over its connection, not
// read yet; none when the run keeps none.
std::optional<NoticeLedger> RunLedger(const RunContext& run, const ChannelTable& table,
                                      const std::vector<Channel*>& on);

}  // namespace q7
