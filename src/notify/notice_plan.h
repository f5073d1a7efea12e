#pragma once
// What a run would do, operator by operator and channel by channel, as a dry
// run (alert --dry-run) shows it before anything is purged, posted or sent.
#include <string>
#include <vector>

namespace q7 {

struct PlannedNotice {
  std::string operatorId;
  std::string operatorName;
  std::string channel;   // the channel's name
  std::string language;  // the operator's localeid ("" when Null)
  std::string contact;   // the number or address, masked; "" for none
  std::vector<std::string> cards;
  // The channel's own ("post", "send"), "no contact", "already sent" or
  // "given up".
  std::string action;
  // Whether the run logs an item for it: not for a notice the ledger holds
  // as told, given up or waiting for a contact.
  bool logsItem = true;
};

using NoticePlan = std::vector<PlannedNotice>;

}  // namespace q7
