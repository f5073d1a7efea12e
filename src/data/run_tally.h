#pragma once
#include <map>
#include <string>
// What one run told, counted where the channels log it: the log strings hold
// operators' names, so counting their text afterwards could be forged by a
// name that looks like an item. One counter per log item key.
namespace q7 {

struct RunTally {
  long posted = 0;       // message-centre rows stored      (…00005)
  long notPosted = 0;    // refused by the message centre  (…00006)
  long smsSent = 0;      // (…00007)
  long smsNotSent = 0;   // the library did not send it     (…00008)
  long noMobile = 0;     // an operator without SMS contact (…00002)
  long mailSent = 0;     // (…00009)
  long mailNotSent = 0;  // (…00010)
  long noAddress = 0;    // an operator without an address  (…00003)
  // Messages not posted, and SMS and mails not sent to an operator who has
  // that contact: what a scheduler should see as a failed run.
  long undelivered = 0;
  // With [delivery] once_per_period: notices not sent again because the
  // ledger holds them as sent this period. They add no log item.
  bool keepsLedger = false;
  long smsAlreadySent = 0;
  long mailAlreadySent = 0;
  // Not tried again: each card was tried [delivery] max_attempts times in
  // this period without being sent.
  long smsGivenUp = 0;
  long mailGivenUp = 0;
  // With [delivery] receipts, at the run's end: the period's notices per
  // channel and receipt state ("delivered", "failed", "bounced", "pending":
  // sent with no final report yet).
  std::map<std::string, std::map<std::string, long>> receipts;
};

}  // namespace q7
