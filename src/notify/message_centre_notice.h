#pragma once
// The message-centre channel: the purge of earlier alert messages, once per
// run, and one message per operator and asset through the suite's message
// centre.
#include <string>

#include "data/get_datas_members.h"
#include "platform/database/recordset.h"

namespace q7 {

inline constexpr const char* kAlertMessageType = "312058";

// The purge statement: the messages of the alert's type, of every user, whose
// parameter text matches the one parameter, a LIKE pattern with '\\' as escape.
std::string PurgeAlertMessagesSql();
// The pattern that keeps the purge to the messages of this run's account and
// year: their parameter text ends with "\ta:ACCOUNT\ty:YEAR". Another
// account's or year's messages on the same system database stay.
std::string PurgeParamPattern(const GetDatasMembers& members);
// Runs the purge on m_cn.
void PurgeAlertMessages(GetDatasMembers& members);

// The parameter text of one message: title, card number, "FA18082", "",
// "a:"+account, "y:"+year, joined by TABs.
std::string MessageParamText(const GetDatasMembers& members, const std::string& title,
                             const std::string& cardNum);

// Tells the operator on the current row of `rsOperator` about every asset of
// `rsAlert` (moved to its first row and left at EOF), one message each, and
// appends one log item per message to `sInfoString`. Messages go through m_cn,
// the operator's messages in one transaction: the items are appended once it
// is committed. An error (a failing post, read or commit) rolls the
// operator's messages back, appends none of its items and propagates; no
// transaction is left open on m_cn.
void SendInfoTermData(GetDatasMembers& members, Recordset& rsOperator, Recordset& rsAlert,
                      std::string& sInfoString);

}  // namespace q7
