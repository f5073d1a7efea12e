#include "notify/notice_pipeline.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "notify/contact_digest.h"
#include "notify/ledger_table.h"
#include "notify/log_item.h"
#include "notify/turn_plan.h"
#include "platform/conversions.h"

namespace q7 {

std::string RunReader::OperatorText(Recordset& rsOperator, std::string_view column) {
  return q7::OperatorText(rsOperator, column);
}

const Variant& RunReader::AssetValue(Recordset& rsAlert, AssetColumn column, Recordset& rsOperator,
                                     size_t) {
  return q7::AssetValue(rsAlert, column, rsOperator);
}

namespace {

// The column whose text the ledger keys a card by, for a channel that reads
// no asset column as text.
constexpr const char* kCardColumn = "sCardNum";
// The operator's id, the ledger's key.
constexpr const char* kLedgerOperatorColumn = "cUser_id";

// What a turn's notices add to the run: the items of the channel's log and
// its counts, applied once the turn may show them.
struct TurnResults {
  std::string items;
  ChannelTally counts;
  long undelivered = 0;
};

// Appends a turn's items to the run's log. The first time the log must grow,
// it is given room for every operator's items at once (with a margin for
// longer names): growing step by step would, at each step, hold the old text
// and its copy together, half again the log's size. Room not written to
// takes no memory.
void AppendTurnItems(std::string& log, const std::string& items, size_t operators) {
  const size_t needed = log.size() + items.size();
  if (needed > log.capacity()) log.reserve(std::max(needed, log.size() + items.size() * operators / 4 * 5));
  log += items;
}

void AddCounts(ChannelTally& to, const ChannelTally& from) {
  to.done += from.done;
  to.notDone += from.notDone;
  to.noContact += from.noContact;
  to.alreadySent += from.alreadySent;
  to.givenUp += from.givenUp;
}

class ChannelTurn {
 public:
  ChannelTurn(Pipeline& pipeline, Channel& channel, Recordset& rsOperator, Recordset& rsAlert,
              std::string& log)
      : p_(pipeline),
        run_(pipeline.run),
        channel_(channel),
        rsOperator_(rsOperator),
        rsAlert_(rsAlert),
        log_(log),
        reads_(channel.Reads(pipeline.run)),
        read_(reads_.size(), false),
        ledger_(channel.KeepsLedger() ? pipeline.ledger : nullptr),
        bounded_(pipeline.bounds && !channel.Library().empty()),
        holds_(channel.HoldsTurnItems()) {}

  void Take() {
    // Marking records in the ledger, and only there.
    if (p_.mode == PipelineMode::kMarkSent && !ledger_) return;
    if (p_.mode != PipelineMode::kRun) return Notices();
    channel_.BeginTurn(run_, rsOperator_);
    try {
      Notices();
      channel_.EndTurn(run_);
    } catch (...) {
      AbandonTurnQuietly();
      throw;
    }
    if (holds_) Show();
  }

 private:
  void Notices() {
    has_contact_ = channel_.HasContact(run_, rsOperator_);
    if (ledger_) {
      operator_id_ = p_.reader.OperatorText(rsOperator_, kLedgerOperatorColumn);
      contact_ = ContactDigestOf(ContactText());
    }
    if (!ledger_) ReadOperator(false);
    rsAlert_.MoveFirst();
    if (!rsAlert_.Eof()) FindAssetColumns();
    if (channel_.Shape(run_) == NoticeShape::kEachAsset) {
      EachAsset();
    } else {
      AllAssets();
    }
    if (p_.mode == PipelineMode::kDryRun || p_.mode == PipelineMode::kMarkSent) Plan();
  }

  // The contact a delivery would be made at, as the ledger compares it: ""
  // for an operator without it (as the channel judges, e.g. an SMS server of
  // blanks), so that a contact given later is another.
  std::string ContactText() const {
    const std::string_view column = channel_.ContactColumn();
    if (!has_contact_ || column.empty()) return "";
    return TextOrEmpty(rsOperator_.Field(column));
  }

  void FindAssetColumns() {
    for (const ColumnRead& read : reads_) {
      if (read.of == ReadOf::kAsset) asset_columns_.push_back(FindAssetColumn(rsAlert_, read.column));
    }
  }

  const Variant& ReadAsset(size_t column, size_t row) {
    return p_.reader.AssetValue(rsAlert_, asset_columns_[column], rsOperator_, row);
  }

  // The card of the current asset, as the ledger keys it.
  std::string CardOfAsset(size_t row) {
    if (asset_columns_.empty()) return TextOrEmpty(rsAlert_.Field(kCardColumn));
    const Variant& card = ReadAsset(0, row);
    texts_.assetValues.push_back(&card);
    return TextOrEmpty(card);
  }

  // One notice per asset: the card, the ledger's word, the asset's other
  // columns, the operator's, then the delivery.
  void EachAsset() {
    for (size_t row = 0; !rsAlert_.Eof(); rsAlert_.MoveNext(), ++row) {
      texts_.assetValues.clear();
      cards_.assign(1, CardOfAsset(row));
      if (ledger_ && !Due()) continue;
      for (size_t column = 1; column < asset_columns_.size(); ++column) {
        texts_.assetValues.push_back(&ReadAsset(column, row));
      }
      ReadOperator(true);
      DeliverNotice();
    }
  }

  // One notice about every asset.
  void AllAssets() {
    cards_.clear();
    const bool keyed = ledger_ || p_.mode == PipelineMode::kDryRun;
    for (size_t row = 0; !rsAlert_.Eof(); rsAlert_.MoveNext(), ++row) {
      if (asset_columns_.empty() && !keyed) continue;
      cards_.push_back(CardOfAsset(row));
      for (size_t column = 1; column < asset_columns_.size(); ++column) ReadAsset(column, row);
    }
    const bool anyAsset = rsAlert_.RecordCount() > 0;
    rsAlert_.MoveFirst();
    texts_.assetValues.clear();
    if (!anyAsset || (ledger_ && !Due())) return;
    ReadOperator(true);
    DeliverNotice();
  }

  // Reads the operator's columns due now: those of the turn's start, and
  // with `atNotice` those of the first notice (and, with the ledger, those of
  // the turn's start, put off until a notice is due).
  void ReadOperator(bool atNotice) {
    for (size_t i = 0; i < reads_.size(); ++i) {
      const ColumnRead& read = reads_[i];
      if (read_[i] || read.of != ReadOf::kOperator || read.at == ReadAt::kAfterDelivery) continue;
      const bool now = read.at == ReadAt::kTurnStart ? (atNotice || !ledger_) : atNotice;
      if (!now) continue;
      read_[i] = true;
      texts_.operatorTexts.emplace_back(read.column, p_.reader.OperatorText(rsOperator_, read.column));
    }
  }

  // The name the log items give, read once after the first delivery.
  const std::string& NameAfterDelivery() {
    for (size_t i = 0; i < reads_.size(); ++i) {
      const ColumnRead& read = reads_[i];
      if (read.of != ReadOf::kOperator || read.at != ReadAt::kAfterDelivery) continue;
      if (!read_[i]) {
        read_[i] = true;
        texts_.operatorTexts.emplace_back(read.column, p_.reader.OperatorText(rsOperator_, read.column));
      }
      return texts_.Operator(read.column);
    }
    return texts_.Operator("");
  }

  // Whether the ledger has the notice of `cards_` still to tell; one that it
  // has not counts as already sent or given up.
  bool Due() {
    const NoticeState state = ledger_->StateOf(channel_.Name(), operator_id_, cards_, contact_);
    if (state == NoticeState::kDue) return true;
    not_due_ = true;
    all_sent_ = all_sent_ && state == NoticeState::kAlreadySent;
    all_no_contact_ = all_no_contact_ && state == NoticeState::kNoContact;
    if (p_.mode == PipelineMode::kDryRun || p_.mode == PipelineMode::kMarkSent) {
      not_due_cards_.insert(not_due_cards_.end(), cards_.begin(), cards_.end());
    }
    if (p_.mode == PipelineMode::kRun) {
      // One that waits for a contact is not tried either: counted with those
      // given up, as the log has no item for it.
      ++(state == NoticeState::kAlreadySent ? results_.counts.alreadySent : results_.counts.givenUp);
      if (!holds_) Show();
    }
    return false;
  }

  void DeliverNotice() {
    switch (p_.mode) {
      case PipelineMode::kCheck:
        NameAfterDelivery();
        return;
      case PipelineMode::kDryRun:
        planned_cards_.insert(planned_cards_.end(), cards_.begin(), cards_.end());
        delivers_ = true;
        return;
      case PipelineMode::kMarkSent:
        MarkSent();
        return;
      case PipelineMode::kRun:
        break;
    }
    const std::string_view name = channel_.Name();
    const bool started = !bounded_ || p_.bounds->MayStart(name);
    Delivery delivery;
    if (started) {
      delivery = channel_.Deliver(run_, Notice{rsOperator_, rsAlert_, cards_, operator_id_, texts_});
      if (bounded_) p_.bounds->Record(name, delivery.connectionFailed);
    }
    if (ledger_) NoteInLedger(started, delivery);
    const std::string& operatorName = NameAfterDelivery();
    const ChannelLabels& labels = channel_.Labels();
    const size_t items = channel_.ItemPerCard(run_) ? cards_.size() : 1;
    for (size_t i = 0; i < items; ++i) {
      AppendLogItem(results_.items, operatorName,
                    std::string(delivery.sent ? labels.doneKey : labels.notDoneKey));
    }
    ++(delivery.sent ? results_.counts.done : results_.counts.notDone);
    if (!delivery.sent && has_contact_) ++results_.undelivered;
    if (!holds_) Show();
  }

  // In place of the delivery: the notice recorded as told, as an older
  // version told it; one without the contact as the run would record it.
  void MarkSent() {
    for (const std::string& card : cards_) {
      ledger_->Note(channel_.Name(), operator_id_, card, has_contact_,
                    has_contact_ ? kReasonMarkedSent : kReasonNoContact, contact_);
    }
    planned_cards_.insert(planned_cards_.end(), cards_.begin(), cards_.end());
    delivers_ = true;
  }

  void NoteInLedger(bool started, const Delivery& delivery) {
    // Not sent to an operator without the contact (the library was given an
    // empty one): no attempt, and nothing to try until there is a contact.
    const std::string_view reason =
        !delivery.sent && !has_contact_ ? kReasonNoContact : delivery.reason;
    for (const std::string& card : cards_) {
      if (started) {
        ledger_->Note(channel_.Name(), operator_id_, card, delivery.sent, reason, contact_);
      } else {
        ledger_->NoteHeldBack(channel_.Name(), operator_id_, card);
      }
    }
  }

  // The turn's items and counts into the run's log and tally.
  void Show() {
    if (holds_) {
      AppendTurnItems(log_, results_.items, rsOperator_.RecordCount());
    } else {
      log_ += results_.items;
    }
    AddCounts(p_.tally.Of(channel_.Name()), results_.counts);
    p_.tally.undelivered += results_.undelivered;
    results_ = TurnResults{};
  }

  void Plan() {
    PlannedNotice notice;
    notice.channel = channel_.Name();
    notice.contact = channel_.ShownContact(rsOperator_);
    // A notice with nothing due shows the cards the ledger holds as told.
    notice.cards = std::move(delivers_ ? planned_cards_ : not_due_cards_);
    notice.logsItem = delivers_ || !not_due_;
    notice.action = notice.logsItem ? DeliveredAction()
                    : all_sent_           ? "already sent"
                    : all_no_contact_     ? "no contact"
                                          : "given up";
    p_.plan->push_back(std::move(notice));
  }

  std::string DeliveredAction() const {
    if (p_.mode == PipelineMode::kDryRun) {
      const std::string_view refused = channel_.RefusedContact(rsOperator_);
      if (!refused.empty()) return std::string(refused);
    }
    if (p_.mode != PipelineMode::kMarkSent) return std::string(channel_.Labels().action);
    return std::string(has_contact_ ? kReasonMarkedSent : kReasonNoContact);
  }

  void AbandonTurnQuietly() noexcept {
    try {
      channel_.AbandonTurn(run_);
    } catch (...) {
    }
  }

  Pipeline& p_;
  const RunContext& run_;
  Channel& channel_;
  Recordset& rsOperator_;
  Recordset& rsAlert_;
  std::string& log_;
  const std::vector<ColumnRead> reads_;
  std::vector<bool> read_;  // which of reads_ were read in this turn
  NoticeLedger* const ledger_;
  const bool bounded_;
  const bool holds_;
  bool has_contact_ = true;
  std::string operator_id_;
  std::vector<AssetColumn> asset_columns_;
  NoticeTexts texts_;
  std::vector<std::string> cards_;
  TurnResults results_;
  // The dry run's view of the turn.
  std::vector<std::string> planned_cards_, not_due_cards_;
  bool delivers_ = false, not_due_ = false, all_sent_ = true, all_no_contact_ = true;
  // The digest of the contact the notices would go to (ContactText).
  ContactSeen contact_;
};

// Commits the ledger notes of the operator in hand when the turn ends, also
// when an error ends it: what was sent before the error is not sent again. A
// commit that fails on the error's way leaves those notices due.
class OperatorOutcomes {
 public:
  explicit OperatorOutcomes(NoticeLedger* ledger) : ledger_(ledger) {}
  ~OperatorOutcomes() {
    if (!ledger_) return;
    try {
      ledger_->CommitOperator();
    } catch (...) {
    }
  }
  OperatorOutcomes(const OperatorOutcomes&) = delete;
  OperatorOutcomes& operator=(const OperatorOutcomes&) = delete;

  // The normal end of the turn: a failing commit ends the run.
  void Commit() {
    if (NoticeLedger* ledger = std::exchange(ledger_, nullptr)) ledger->CommitOperator();
  }

 private:
  NoticeLedger* ledger_;
};

// The operator's fields that a dry run's lines show, filled in for the
// notices the turn planned from `first` on.
void NameThePlanned(NoticePlan& plan, size_t first, Recordset& rsOperator) {
  for (size_t i = first; i < plan.size(); ++i) {
    plan[i].operatorId = TextOrEmpty(rsOperator.Field("cUser_id"));
    plan[i].operatorName = TextOrEmpty(rsOperator.Field("cUser_Name"));
    plan[i].language = TextOrEmpty(rsOperator.Field("localeid"));
  }
}

// The note of a contact channel that lacks the operator's contact.
void NoteMissingContact(Pipeline& p, Channel& channel, const std::string& name, RunLogs& logs,
                        Recordset& rsOperator) {
  switch (p.mode) {
    case PipelineMode::kCheck: return;
    case PipelineMode::kMarkSent:
      // Nothing to record, as the run records nothing for it.
      if (!channel.KeepsLedger() || !p.ledger) return;
      [[fallthrough]];
    case PipelineMode::kDryRun: {
      PlannedNotice notice;
      notice.channel = channel.Name();
      notice.contact = channel.ShownContact(rsOperator);
      notice.action = "no contact";
      p.plan->push_back(std::move(notice));
      return;
    }
    case PipelineMode::kRun:
      AppendLogItem(logs.*channel.Log(), name, std::string(channel.Labels().noContactKey));
      ++p.tally.Of(channel.Name()).noContact;
  }
}

}  // namespace

void TakeChannelTurn(Pipeline& pipeline, Channel& channel, Recordset& rsOperator,
                     Recordset& rsAlert, std::string& log) {
  ChannelTurn(pipeline, channel, rsOperator, rsAlert, log).Take();
}

void TakeTurn(Pipeline& p, const std::vector<Channel*>& on, Recordset& rsOperator,
              Recordset& rsAlert, RunLogs& logs) {
  const size_t planned = p.plan ? p.plan->size() : 0;
  const TurnPlan plan = PlanTurn(on, p.run, rsOperator);
  size_t step = 0;
  for (; step < plan.steps.size() && !plan.steps[step].channel->NeedsContact(); ++step) {
    Channel& channel = *plan.steps[step].channel;
    TakeChannelTurn(p, channel, rsOperator, rsAlert, logs.*channel.Log());
  }
  // The operator's outcomes are in the ledger before the next operator's
  // first delivery.
  OperatorOutcomes outcomes(
      p.mode == PipelineMode::kRun || p.mode == PipelineMode::kMarkSent ? p.ledger : nullptr);
  const std::string name =
      plan.notesMissingContact ? p.reader.OperatorText(rsOperator, kNoteNameColumn) : std::string();
  for (; step < plan.steps.size(); ++step) {
    Channel& channel = *plan.steps[step].channel;
    if (plan.steps[step].action == TurnAction::kTell) {
      TakeChannelTurn(p, channel, rsOperator, rsAlert, logs.*channel.Log());
    } else {
      NoteMissingContact(p, channel, name, logs, rsOperator);
    }
  }
  outcomes.Commit();
  if (p.plan) NameThePlanned(*p.plan, planned, rsOperator);
}

}  // namespace q7
