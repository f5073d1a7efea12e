#pragma once
// What one run told, counted where the dispatch loop logs it: the log strings
// hold operators' names, so counting their text afterwards could be forged
// by a name that looks like an item. One set of counters per channel, by the
// channel's name.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace q7 {

struct ChannelTally {
  long done = 0;       // delivered: posted, sent
  long notDone = 0;    // refused, or not sent by the library
  long noContact = 0;  // an operator without the channel's contact, noted
  // With [delivery] once_per_period: notices not sent again because the
  // ledger holds them as sent this period. They add no log item.
  long alreadySent = 0;
  // Not tried again: each card was tried [delivery] max_attempts times in
  // this period without being sent.
  long givenUp = 0;
};

struct RunTally {
  // Notices not delivered to an operator who has that contact (a refused
  // post among them): what a scheduler should see as a failed run.
  long undelivered = 0;
  // The run kept the notice ledger ([delivery] once_per_period).
  bool keepsLedger = false;
  // With [delivery] receipts, at the run's end: the period's notices per
  // channel and receipt state ("delivered", "failed", "bounced", "pending":
  // sent with no final report yet).
  std::map<std::string, std::map<std::string, long>> receipts;

  ChannelTally& Of(std::string_view channel) {
    for (auto& [name, tally] : channels_) {
      if (name == channel) return tally;
    }
    return channels_.emplace_back(std::string(channel), ChannelTally{}).second;
  }
  // The counters of a channel; all 0 for one that counted nothing.
  ChannelTally Of(std::string_view channel) const {
    for (const auto& [name, tally] : channels_) {
      if (name == channel) return tally;
    }
    return ChannelTally{};
  }

 private:
  std::vector<std::pair<std::string, ChannelTally>> channels_;
};

}  // namespace q7
