#pragma once
// One way of telling an operator about the expiring assets. The dispatch
// loop, the host's check before a run and the run's summary know the
// channels only through this interface and the run's channel table
// (channel_table.h); adding a channel is one class and one table entry.
//
// A run with the channel switched on calls, in order: Prepare (before any
// side effect: what a failure there stops has not started), Open (once,
// before the first operator), then per operator MissingContact and Tell, and
// at the end End; when an error ends the run after Prepare, Abandon instead.
// A dry run calls Prepare, then Preview per operator, then End.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "notify/notice_plan.h"
#include "notify/run_context.h"
#include "notify/run_logs.h"
#include "platform/database/recordset.h"
#include "platform/xml/xml_document.h"

namespace q7 {

enum class DeliveryLibrary { kNone, kSms, kMail };

// What the run's summary shows of a channel.
struct ChannelFigures {
  std::string_view name;  // the summary's key: "rows", "sms", "mail"
  std::string_view doneName;
  long done = 0;
  std::string_view notDoneName;
  long notDone = 0;
  // Skipped because a notice went out before (the ledger); none for a
  // channel that keeps no ledger.
  std::optional<long> alreadySent;
  // Not tried again after max_attempts (the ledger); with alreadySent.
  std::optional<long> givenUp;
  // The channel's log items per key, as they were counted.
  std::vector<std::pair<std::string_view, long>> items;
};

// The figures of a channel that sends to a contact of the operator's: sent,
// not sent (an operator without the contact included), with the ledger
// already sent and given up, and its three log items.
struct ContactChannelCounts {
  long sent, notSent, noContact, alreadySent, givenUp;
};
struct ContactChannelKeys {
  std::string_view sent, notSent, noContact;
};
ChannelFigures ContactChannelFigures(std::string_view name, const ContactChannelCounts& counts,
                                     const ContactChannelKeys& keys, bool keepsLedger);

class Channel {
 public:
  virtual ~Channel() = default;

  // The channel's own name ("infocenter", "sms", "mail").
  virtual std::string_view Name() const = 0;
  // The switch in the request: the channel is on only for "checked".
  virtual std::string_view Switch() const = 0;
  // The delivery library the channel calls, which the host loads and checks
  // before the run.
  virtual DeliveryLibrary Library() const { return DeliveryLibrary::kNone; }
  // The log string the channel appends its items to.
  virtual std::string RunLogs::*Log() const = 0;
  // True for a channel that reaches the operator at a contact of their own
  // (a number, an address). An operator's turn goes on to these channels
  // only when at least one of those switched on has the operator's contact;
  // otherwise each logs its MissingContact note instead.
  virtual bool NeedsContact() const { return false; }
  // True for a channel that tells each notice once per period when
  // [delivery] once_per_period is on, through the run's notice ledger.
  virtual bool KeepsLedger() const { return false; }

  // Reads from the request what the channel needs, before any side effect.
  virtual void Prepare(const RunContext&, const XmlDocument& /*request*/) {}
  // The channel's first side effect of the run (a session, a purge).
  virtual void Open(const RunContext&) {}
  // The log item that notes the operator on the current row has no contact
  // for this channel, or "" when they have one.
  virtual std::string MissingContact(const RunContext&, Recordset& /*rsOperator*/) { return ""; }
  // Counts an operator whose MissingContact note was logged.
  virtual void CountMissingContact(RunTally&) {}
  // Tells the operator on the current row of `rsOperator` about the assets
  // of `rsAlert` (on its first row; left anywhere), appending its items to
  // `log`.
  virtual void Tell(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert,
                    std::string& log) = 0;
  // For a dry run, in place of Open and Tell: what Tell would do for the
  // operator on the current row of `rsOperator`, with the contact it would
  // use (masked) and the cards of `rsAlert` (on its first row; left
  // anywhere). By default the cards, no contact and "send".
  virtual PlannedNotice Preview(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert);
  // The run's normal end: closes what Open opened.
  virtual void End(const RunContext&) {}
  // An error ends the run: releases what the channel holds. What it throws
  // is dropped, since the run's own error is the one that counts.
  virtual void Abandon(const RunContext&) {}

  virtual ChannelFigures Figures(const RunTally& tally) const = 0;
};

}  // namespace q7
