#pragma once
// The message-centre channel: the purge of earlier alert messages, once per
// run, and one message per operator and asset through the suite's message
// centre.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "notify/channel.h"
#include "notify/run_context.h"
#include "platform/database/dialect.h"
#include "platform/database/recordset.h"

namespace q7 {

inline constexpr const char* kAlertMessageType = "312058";

// The purge statement in `dialect`: the messages of the alert's type, of
// every user, whose parameter text matches one of the two parameters,
// patterns of the dialect's TextPattern.
std::string PurgeAlertMessagesSql(const Dialect& dialect);
// The patterns that keep the purge to the messages of this run's account and
// year: those whose parameter text holds the fields "a:ACCOUNT" and "y:YEAR"
// side by side, last ("...\ta:ACCOUNT\ty:YEAR", as MessageParamText writes
// it) or followed by more fields, compared letter for letter (on SQL Server,
// as the column's collation compares). Another account's or year's messages
// on the same system database stay, and so does a message of the type that
// does not say whose it is: a Null parameter text, or one without those two
// fields together.
std::vector<std::string> PurgeParamPatterns(const Dialect& dialect, std::string_view account,
                                            std::string_view year);
// Runs the purge on the run's connection.
void PurgeAlertMessages(const RunContext& run);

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
