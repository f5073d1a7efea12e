#include "notify/dispatch_loop.h"

#include <iostream>
#include <optional>
#include <utility>
#include <vector>

#include "data/operators.h"
#include "data/period_check.h"
#include "notify/delivery_bounds.h"
#include "notify/notice_pipeline.h"
#include "notify/notice_ledger.h"
#include "notify/run_ledger.h"
#include "notify/row_check.h"
#include "platform/conversions.h"
#include "platform/error.h"
#include "text/multi_lang.h"

namespace q7 {
namespace {

constexpr int32_t kAlertTitleText = 15457;

// The switched-on channels from Prepare on: when an error ends the run, each
// is abandoned as the error leaves the loop, before it goes on to the trap.
class ChannelsInUse {
 public:
  ChannelsInUse(std::vector<Channel*> on, const RunContext& run) : on_(std::move(on)), run_(run) {}
  ~ChannelsInUse() {
    if (!ended_) {
      for (Channel* channel : on_) AbandonQuietly(*channel);
    }
  }
  ChannelsInUse(const ChannelsInUse&) = delete;
  ChannelsInUse& operator=(const ChannelsInUse&) = delete;

  const std::vector<Channel*>& on() const { return on_; }
  void End() {
    ended_ = true;
    for (Channel* channel : on_) channel->End(run_);
  }

 private:
  // The run's own error is what counts: a failing release must not
  // replace it.
  void AbandonQuietly(Channel& channel) noexcept {
    try {
      channel.Abandon(run_);
    } catch (...) {
    }
  }

  std::vector<Channel*> on_;
  const RunContext& run_;
  bool ended_ = false;
};

// The run's notice ledger, read before the first side effect, when it keeps
// one (run_ledger.h). A run that will send (`dryRun` false) also proves it
// can write it, so that a ledger that cannot be written stops the run before
// the first notice goes, not at the first operator's commit, run after run.
std::optional<NoticeLedger> LoadLedger(const ChannelTable& table, const std::vector<Channel*>& on,
                                       const RunContext& run, bool dryRun) {
  std::optional<NoticeLedger> ledger = RunLedger(run, table, on);
  if (!ledger) return ledger;
  ledger->Load();
  if (!dryRun) ledger->ProveWritable();
  return ledger;
}

// The channels' Open in the order that keeps a failure harmless: those that
// open a delivery library's session first, then those that change stored
// data (the purge), so that a session that cannot open has deleted nothing.
void OpenChannels(const std::vector<Channel*>& on, const RunContext& run) {
  for (Channel* channel : on) {
    if (!channel->Library().empty()) channel->Open(run);
  }
  for (Channel* channel : on) {
    if (channel->Library().empty()) channel->Open(run);
  }
}

class Run {
 public:
  Run(TermDataRun& members, const ChannelTable& channels, XmlDocument& dom, RunLogs& logs,
      NoticePlan* plan, bool markSent)
      : m_(members),
        channels_(channels),
        dom_(dom),
        logs_(logs),
        plan_(plan),
        mode_(!plan ? PipelineMode::kRun : markSent ? PipelineMode::kMarkSent : PipelineMode::kDryRun) {}

  void Go(std::shared_ptr<Recordset> rsAlert) {
    rsAlert_ = std::move(rsAlert);
    m_.title = LoadString(kAlertTitleText);
    rsOperator_ = GetOperators(dom_, m_.cn());
    if (rsOperator_->Bof() && rsOperator_->Eof()) {
      rsOperator_->Close();
      m_.cn().Close();
      return;
    }
    DeliveryBounds bounds(m_.env, std::cerr, BoundedChannels(channels_));
    RunContext run = m_.context();
    ChannelsInUse channels(SwitchedOnChannels(channels_, dom_), run);
    // Everything the channels will read, before the first side effect (a
    // session, the purge, a post): what each channel takes from the request,
    // the ledger and the rows, so that a request without an SMS server, a
    // ledger that cannot be written or one bad row fails the run with the
    // error the channels would have met, before anything was deleted, posted
    // or sent. The row check reads the ledger: of an operator whose notices
    // went, the channels read no more than the ledger's key.
    for (Channel* channel : channels.on()) channel->Prepare(run, dom_);
    // Marking writes the ledger as a run does.
    std::optional<NoticeLedger> ledger =
        LoadLedger(channels_, channels.on(), run, mode_ == PipelineMode::kDryRun);
    run.ledger = ledger ? &*ledger : nullptr;
    CheckRowsBeforeSending(run, channels.on(), *rsOperator_, *rsAlert_, m_.badRows);
    RunReader reader;
    Pipeline pipeline{run,        mode_,
                      reader,     m_.tally,
                      run.ledger, plan_ ? nullptr : &bounds,
                      plan_};
    if (plan_) return PlanEveryTurn(channels, pipeline);
    if (bounds.StopRequested()) throw Error::UserInterrupt();
    // The purge commits on its own; each operator's posts commit before that
    // operator's SMS and mail go out, so no write lock is held while a
    // library talks to a server.
    OpenChannels(channels.on(), run);
    // A stop is taken between operators: the one in hand keeps its posts,
    // and its deliveries that had not started are logged as not sent.
    while (!rsOperator_->Eof() && !bounds.StopRequested()) {
      TakeTurn(pipeline, channels.on(), *rsOperator_, *rsAlert_, logs_);
      rsOperator_->MoveNext();
    }
    bounds.ReportHeldBack();
    channels.End();
    if (ledger) m_.tally.receipts = ledger->ReceiptCounts();
    rsAlert_->Close();
    rsOperator_->Close();
    m_.cn().Close();
    if (bounds.StopRequested()) throw Error::UserInterrupt();
  }

 private:
  // The dry run, or marking: every operator's turn as the run would take
  // it, with nothing opened, purged, posted or sent.
  void PlanEveryTurn(ChannelsInUse& channels, Pipeline& pipeline) {
    for (; !rsOperator_->Eof(); rsOperator_->MoveNext()) {
      TakeTurn(pipeline, channels.on(), *rsOperator_, *rsAlert_, logs_);
    }
    channels.End();
    rsAlert_->Close();
    rsOperator_->Close();
    m_.cn().Close();
  }

  TermDataRun& m_;
  const ChannelTable& channels_;
  XmlDocument& dom_;
  RunLogs& logs_;
  NoticePlan* plan_;
  const PipelineMode mode_;
  std::shared_ptr<Recordset> rsAlert_;
  std::shared_ptr<Recordset> rsOperator_;
};

}  // namespace

Variant AlertForTermData(TermDataRun& members, const ChannelTable& channels, XmlDocument& dom,
                         RunLogs& logs, NoticePlan* plan, bool markSent) {
  members.tally.keepsLedger = members.env.settings().delivery.once_per_period;
  std::shared_ptr<Recordset> rsAlert =
      OpenExpiringAssets(members.cn(), members.login, members.period);
  if (!rsAlert) return Variant();
  Run(members, channels, dom, logs, plan, markSent).Go(std::move(rsAlert));
  return Variant();
}

}  // namespace q7
