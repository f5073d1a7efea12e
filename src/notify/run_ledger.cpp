#include "notify/run_ledger.h"

#include "platform/conversions.h"

namespace q7 {

std::vector<std::string> LedgerChannelNames(const ChannelTable& table) {
  std::vector<std::string> names;
  for (const std::shared_ptr<Channel>& channel : table) {
    if (channel->KeepsLedger()) names.emplace_back(channel->Name());
  }
  return names;
}

std::optional<NoticeLedger> RunLedger(const RunContext& run, const ChannelTable& table,
                                      const std::vector<Channel*>& on) {
  if (!run.settings().delivery.once_per_period) return std::nullopt;
  bool kept = false;
  for (const Channel* channel : on) kept = kept || channel->KeepsLedger();
  if (!kept) return std::nullopt;
  std::optional<NoticeLedger> ledger(std::in_place, run.cn(), run.env.clock(),
                                     LedgerPeriod{run.account, ToLong(Variant(run.year)), run.period},
                                     run.settings().delivery.max_attempts, LedgerChannelNames(table));
  if (run.settings().delivery.receipts) ledger->KeepReceipts();
  return ledger;
}

}  // namespace q7
