#pragma once
// The check of the operator and asset rows before a run's first side effect:
// every Null that the channels would take as text, found before the mail
// session opens, the purge runs or anything is posted or sent, so that one bad
// row no longer stops a run halfway through.
#include <string>
#include <vector>

#include "data/get_datas_members.h"
#include "notify/channel_flags.h"
#include "notify/notice_ledger.h"
#include "platform/database/recordset.h"

namespace q7 {

// Walks `rsOperator` and `rsAlert` as the channels will (with `flags` and the
// SMS server m_sSmsServer) and, when a channel would meet a Null as text,
// throws the invalid-use-of-Null error that the run would have met first, with
// the same description. Before it throws, every bad row is added to
// `badRows`, one line each ("operator u05: localeid is Null", "expiring asset
// C7: sAssetname is Null"). Leaves both recordsets on their first row.
// With the run's notice `ledger` (null without), an SMS or mail that the
// ledger says is not due (sent or given up) is checked only for what the
// channel reads to find that out: the operator's id and the card numbers.
void CheckRowsBeforeSending(const GetDatasMembers& members, const ChannelFlags& flags,
                            const NoticeLedger* ledger, Recordset& rsOperator, Recordset& rsAlert,
                            std::vector<std::string>& badRows);

}  // namespace q7
