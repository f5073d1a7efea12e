#pragma once
// The message-centre channel: the purge of earlier alert messages, once per
// run, and one message per operator and asset through the suite's message
// centre.
#include <string>

#include <memory>

#include "data/get_datas_members.h"
#include "notify/channel.h"
#include "notify/run_context.h"
#include "platform/database/recordset.h"

namespace q7 {

inline constexpr const char* kAlertMessageType = "312058";

// The purge statement: the messages of the alert's type, of every user, whose
// parameter text matches the one parameter, a LIKE pattern with '\\' as escape.
std::string PurgeAlertMessagesSql();
// The pattern that keeps the purge to the messages of this run's account and
// year: their parameter text ends with "\ta:ACCOUNT\ty:YEAR". Another
// account's or year's messages on the same system database stay.
std::string PurgeParamPattern(const RunContext& run);
std::string PurgeParamPattern(GetDatasMembers& members);
// Runs the purge on the run's connection.
void PurgeAlertMessages(const RunContext& run);
void PurgeAlertMessages(GetDatasMembers& members);

// The parameter text of one message: title, card number, "FA18082", "",
// "a:"+account, "y:"+year, joined by TABs.
std::string MessageParamText(const RunContext& run, const std::string& title,
                             const std::string& cardNum);

// Tells the operator on the current row of `rsOperator` about every asset of
// `rsAlert` (moved to its first row and left at EOF), one message each, and
// appends one log item per message to `sInfoString`. Messages go through the run's connection,
// the operator's messages in one transaction: the items are appended once it
// is committed. An error (a failing post, read or commit) rolls the
// operator's messages back, appends none of its items and propagates; no
// transaction is left open on it.
void SendInfoTermData(const RunContext& run, Recordset& rsOperator, Recordset& rsAlert,
                      std::string& sInfoString);

// The message-centre channel of the channel table.
std::shared_ptr<Channel> MakeMessageCentreChannel();

}  // namespace q7
