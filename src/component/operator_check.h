#pragma once
// The operator findings of `q7faalert check`: what of an operator's row costs
// the run that the request describes, judged by the run's own turn plan
// (notify/turn_plan.h) and only for the channels the request switches on. A
// Null that a channel would read as text fails the run before it sends
// anything (the run's own pre-run row check says which); a missing contact
// (a mobile number, an address) leaves the operator without that channel's
// notices, and so does an address that is not one mailbox (IsOneMailbox);
// an empty name leaves log items naming nobody; an empty locale, or
// one without a catalog of its own or of its language, gets the default
// locale's texts.
#include <string>
#include <vector>

#include "data/data_check.h"
#include "notify/channel.h"
#include "notify/run_context.h"
#include "platform/database/recordset.h"
#include "platform/outside/resource_reader.h"

namespace q7 {

// Adds the findings of every operator of `rsOperator`, told about the assets
// of `rsAlert` (which may have no rows), with the switched-on channels `on`,
// the run's SMS server text and its notice ledger (none when the run keeps
// none). Leaves both recordsets on their first row.
void CheckOperators(const RunContext& run, const std::vector<Channel*>& on, Recordset& rsOperator,
                    Recordset& rsAlert, const LocaleCatalogs& catalogs, Findings& findings);

// Whether [check] `accept` keeps `finding` as known: an entry "ID:COLUMN"
// (the id before the last ":", the column in any letter case) matches a
// finding of operator ID whose first column is COLUMN ("operator bob:
// cUserHand is empty: ..."). A finding that fails the run is never accepted:
// the gate stays shut on an operator whose known empty number became Null.
bool IsAcceptedFinding(const std::string& finding, const std::vector<std::string>& accept);

}  // namespace q7
