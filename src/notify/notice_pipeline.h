#pragma once
// The steps every notice takes, the same for every channel: the turn plan
// (turn_plan.h), the ledger check, the bounds, the delivery, the outcome
// noted in the bounds and the ledger, the count and the log item. The run
// takes them all; the dry run the same with the delivery replaced by "would
// send"; the row check before a run the same again with every read of a
// column as text checked instead of made, and nothing delivered.
#include <string>
#include <string_view>
#include <vector>

#include "data/run_tally.h"
#include "notify/channel.h"
#include "notify/delivery_bounds.h"
#include "notify/field_text.h"
#include "notify/notice_ledger.h"
#include "notify/notice_plan.h"
#include "notify/run_context.h"
#include "notify/run_logs.h"
#include "platform/database/recordset.h"

namespace q7 {

// kMarkSent (alert --mark-sent) takes the dry run's steps and, in place of
// each delivery, records the notice in the ledger as sent.
enum class PipelineMode { kRun, kDryRun, kCheck, kMarkSent };

// How the pipeline takes a column as text. The run's reads throw error 94 for
// a Null (field_text.h); the row check's note it and go on.
class ColumnReader {
 public:
  virtual ~ColumnReader() = default;
  virtual std::string OperatorText(Recordset& rsOperator, std::string_view column) = 0;
  // `row` is the asset's row of rsAlert, from 0.
  virtual const Variant& AssetValue(Recordset& rsAlert, AssetColumn column, Recordset& rsOperator,
                                    size_t row) = 0;
};

// The run's own reads.
class RunReader final : public ColumnReader {
 public:
  std::string OperatorText(Recordset& rsOperator, std::string_view column) override;
  const Variant& AssetValue(Recordset& rsAlert, AssetColumn column, Recordset& rsOperator,
                            size_t row) override;
};

// What the steps work with in one run.
struct Pipeline {
  const RunContext& run;
  PipelineMode mode;
  ColumnReader& reader;
  RunTally& tally;
  // The run's notice ledger, for the channels that keep it; none without.
  NoticeLedger* ledger = nullptr;
  // The run's delivery bounds, for the channels with a delivery library;
  // none: every delivery starts.
  DeliveryBounds* bounds = nullptr;
  // The dry run's notices.
  NoticePlan* plan = nullptr;
};

// One turn of the operator on the current row of `rsOperator` with the
// switched-on channels `on` (in table order), about the assets of `rsAlert`;
// items go to `logs`. In a run, the operator's ledger notes are committed at
// the end of the turn, also when an error ends it. Leaves `rsOperator` on
// its row.
void TakeTurn(Pipeline& pipeline, const std::vector<Channel*>& on, Recordset& rsOperator,
              Recordset& rsAlert, RunLogs& logs);

// The turn of one channel alone for the operator on the current row, its
// items appended to `log`: what the component's own SendInfoTermData and
// SendMsgTermData do.
void TakeChannelTurn(Pipeline& pipeline, Channel& channel, Recordset& rsOperator,
                     Recordset& rsAlert, std::string& log);

}  // namespace q7
