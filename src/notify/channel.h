#pragma once
// One way of telling an operator about the expiring assets. The dispatch
// loop owns the steps of every notice (notice_pipeline.h): the turn plan,
// the ledger check, the bounds, the delivery, noting the outcome, counting
// and the log item. A channel says what it reads of the rows and delivers one
// notice; the loop, the dry run, the row check before a run, `check`, the
// host's library check and the run's summary and metrics know it only
// through this interface and the run's channel table (channel_table.h), so
// adding a channel is one class and one table entry.
//
// A run with the channel switched on calls, in order: Prepare (before any
// side effect: what a failure there stops has not started), Open (once,
// before the first operator), then per operator BeginTurn, Deliver per
// notice and EndTurn, and at the end End; when an error ends the run, the
// turn in hand gets AbandonTurn and the channel Abandon instead. A dry run
// calls only Prepare and End.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "notify/run_context.h"
#include "notify/run_logs.h"
#include "platform/database/recordset.h"
#include "platform/xml/xml_document.h"

namespace q7 {

// Where a column read as text is read: on the operator's row or on each
// asset's.
enum class ReadOf { kOperator, kAsset };
// When the pipeline reads it in a channel's turn: once before the first
// notice; with each notice (an asset's column for that notice's assets, an
// operator's once, at the first notice); or once after the first delivery.
// With the notice ledger, the operator's columns are read only once a notice
// is due, after that notice's asset columns: of an operator whose notices
// all went, no more than the ledger's key is read.
enum class ReadAt { kTurnStart, kNotice, kAfterDelivery };

// A column that the channel takes as text: a Null there is error 94. The
// name is spelled as the channel asks for it (the error names it so).
struct ColumnRead {
  std::string_view column;
  ReadOf of;
  ReadAt at;
};

// What a notice is about: one asset (one message per asset), or every asset
// of the operator in one message.
enum class NoticeShape { kEachAsset, kAllAssets };

// The channel's names in the run's log, summary and messages.
struct ChannelLabels {
  std::string_view summaryKey;   // its figures in the summary: "rows", "sms", "mail"
  std::string_view doneName;     // "posted", "sent"
  std::string_view notDoneName;  // "not_posted", "not_sent"
  std::string_view doneKey;      // the log item of a notice delivered
  std::string_view notDoneKey;   // of one not delivered
  std::string_view noContactKey; // of an operator without the contact; "" for none
  std::string_view action;       // what a dry run shows: "post", "send"
  std::string_view noun;         // in lines to stderr and check's findings: "SMS", "mail"
};

// The columns of one notice, as the pipeline read them.
struct NoticeTexts {
  // The operator's columns read so far, as declared.
  std::vector<std::pair<std::string_view, std::string>> operatorTexts;
  // The asset's columns, in the order declared, for a notice about one
  // asset; they refer to the current row of rsAlert.
  std::vector<const Variant*> assetValues;

  // The text read of `column`; "" when it was not read.
  const std::string& Operator(std::string_view column) const;
};

// One notice to deliver.
struct Notice {
  Recordset& rsOperator;  // on the operator's row
  Recordset& rsAlert;     // on the notice's asset, or (all assets) on the first
  const std::vector<std::string>& cards;  // as the ledger keys them
  const std::string& operatorId;  // the ledger's key; "" for a run without it
  const NoticeTexts& texts;
};

// What became of a delivery: sent, or not with a reason for the ledger
// (never an address, a number or a secret); `connectionFailed` for a
// transport failure (a connection error or time-out, a server error, a full
// disk), which counts towards [delivery] max_consecutive_failures.
struct Delivery {
  bool sent = false;
  bool connectionFailed = false;
  std::string_view reason;
};

class Channel {
 public:
  virtual ~Channel() = default;

  // The channel's own name ("infocenter", "sms", "mail"): the key of its
  // counters, bounds and ledger rows.
  virtual std::string_view Name() const = 0;
  // The switch in the request: the channel is on only for "checked".
  virtual std::string_view Switch() const = 0;
  // The delivery library the channel calls ("sms", "mail"), which the host
  // loads and checks before the run; "" for none. A channel with one is
  // held to the run's delivery bounds.
  virtual std::string_view Library() const { return ""; }
  // The log string the channel's items go to.
  virtual std::string RunLogs::*Log() const = 0;
  virtual const ChannelLabels& Labels() const = 0;
  // True for a channel that tells each notice once per period when
  // [delivery] once_per_period is on, through the run's notice ledger.
  virtual bool KeepsLedger() const { return false; }

  // True for a channel that reaches the operator at a contact of their own
  // (a number, an address). An operator's turn goes on to these channels
  // only when at least one of those switched on has the operator's contact
  // (turn_plan.h); otherwise each notes the missing contact instead.
  virtual bool NeedsContact() const { return false; }
  // The operator's column that holds the contact, for check's findings.
  virtual std::string_view ContactColumn() const { return ""; }
  // Whether the operator on the current row has the contact; reads nothing
  // as text.
  virtual bool HasContact(const RunContext&, Recordset& /*rsOperator*/) const { return true; }
  // The contact as a dry run shows it, masked; "" for none.
  virtual std::string ShownContact(Recordset& /*rsOperator*/) const { return ""; }
  // What a dry run shows in place of "send" for a contact that the channel's
  // library will refuse at the send (a mail address that is not one
  // mailbox); "" for a contact it takes.
  virtual std::string_view RefusedContact(Recordset& /*rsOperator*/) const { return ""; }

  virtual NoticeShape Shape(const RunContext&) const { return NoticeShape::kEachAsset; }
  // The columns the channel takes as text, in the order it reads them. The
  // first asset column is the card, the ledger's key; a channel that reads
  // no asset column as text has the cards read as sCardNum, a Null one as "".
  virtual std::vector<ColumnRead> Reads(const RunContext&) const = 0;
  // One log item per card of the notice (one message about every asset,
  // logged per asset), rather than one per notice.
  virtual bool ItemPerCard(const RunContext&) const { return false; }
  // True for a channel whose turn is one transaction: its log items and
  // counts wait for EndTurn, and a turn abandoned has none.
  virtual bool HoldsTurnItems() const { return false; }

  // Reads from the request what the channel needs, before any side effect.
  virtual void Prepare(const RunContext&, const XmlDocument& /*request*/) {}
  // The channel's first side effect of the run (a session, a purge).
  virtual void Open(const RunContext&) {}
  // The start of the turn of the operator on the current row.
  virtual void BeginTurn(const RunContext&, Recordset& /*rsOperator*/) {}
  // Delivers one notice.
  virtual Delivery Deliver(const RunContext& run, const Notice& notice) = 0;
  // The normal end of the operator's turn.
  virtual void EndTurn(const RunContext&) {}
  // An error ends the operator's turn: undoes or releases what the turn
  // holds. What it throws is dropped.
  virtual void AbandonTurn(const RunContext&) {}
  // The run's normal end: closes what Open opened.
  virtual void End(const RunContext&) {}
  // An error ends the run: releases what the channel holds. What it throws
  // is dropped, since the run's own error is the one that counts.
  virtual void Abandon(const RunContext&) {}
};

// What the run's summary and metrics show of a channel.
struct ChannelFigures {
  std::string_view name;  // the summary's key: "rows", "sms", "mail"
  std::string_view doneName;
  long done = 0;
  std::string_view notDoneName;
  long notDone = 0;  // an operator without the contact included
  // Skipped because a notice went out before (the ledger); none for a
  // channel that keeps no ledger or a run without it.
  std::optional<long> alreadySent;
  // Not tried again after max_attempts (the ledger); with alreadySent.
  std::optional<long> givenUp;
  // The channel's log items per key, as they were counted.
  std::vector<std::pair<std::string_view, long>> items;
};

ChannelFigures FiguresOf(const Channel& channel, const RunTally& tally);

}  // namespace q7
