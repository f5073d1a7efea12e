#pragma once
// The check of the operator and asset rows before a run's first side effect:
// every Null that the channels would take as text, found before the mail
// session opens, the purge runs or anything is posted or sent, so that one bad
// row no longer stops a run halfway through. It takes every operator's turn
// through the run's own pipeline (notice_pipeline.h), with each read of a
// column as text checked instead of made and nothing delivered, so it reads
// what each channel declares it reads, in that order.
#include <string>
#include <vector>

#include "notify/channel.h"
#include "notify/run_context.h"
#include "platform/database/recordset.h"

namespace q7 {

// Walks `rsOperator` and `rsAlert` as the run's turns with the channels `on`
// will (with the run's SMS server text and its notice ledger, when it keeps
// one: a notice the ledger says is not due is checked only for what the
// pipeline reads to find that out, the operator's id and the card numbers)
// and, when a channel would meet a Null as text, throws the
// invalid-use-of-Null error that the run would have met first, with the same
// description. Before it throws, every bad row is added to `badRows`, one
// line each ("operator u05: localeid is Null", "expiring asset C7:
// sAssetName is Null"), the columns as the statements name them. Leaves both
// recordsets on their first row.
void CheckRowsBeforeSending(const RunContext& run, const std::vector<Channel*>& on,
                            Recordset& rsOperator, Recordset& rsAlert,
                            std::vector<std::string>& badRows);

}  // namespace q7
