#pragma once
// One end-of-life alert run: the period check, the title, the operators, the
// switched-on channels of the channel table, one turn per operator, and the
// closing of what the run opened.
#include <functional>
#include <string>
#include <vector>

#include "data/period_check.h"
#include "data/run_tally.h"
#include "notify/channel_table.h"
#include "notify/notice_plan.h"
#include "notify/run_context.h"
#include "notify/run_logs.h"
#include "platform/env.h"
#include "platform/variant.h"
#include "platform/xml/xml_document.h"

namespace q7 {

// What the loop reads and writes of the component that runs it: the
// connection and login (made on first use), where the period check keeps
// what it reads, the title, the tally and the bad rows, and the run's
// context, made once the period and the title are known.
struct TermDataRun {
  Env& env;
  std::function<Connection&()> cn;
  std::function<LoginComponent&()> login;
  PeriodSettings period;
  std::string& title;
  RunTally& tally;
  std::vector<std::string>& badRows;
  std::function<RunContext()> context;
};

// Appends log items to the three strings of `logs` (never removes any) and returns
// Empty. An error ends the run where it arises and propagates; recordsets and
// m_cn then stay as they are, but every switched-on channel is abandoned
// (the mail session opened by IniSend is closed) before the error goes on, and no transaction is left open on
// m_cn: the purge and every operator's messages are committed before the
// next step (the operator's SMS and mail), an operator's messages that were
// not committed are rolled back and have no items.
// Every SMS and mail is asked of the run's DeliveryBounds first; one that may
// not start is logged as not sent. When the Env's stop request comes, the
// operator in hand is finished that way, no further operator is taken, the
// run closes what it opened as on its normal path and throws Error 18.
// With [delivery] once_per_period (and SMS or mail on), the period's notice
// ledger is read before the first side effect, and each operator's SMS and
// mail outcomes are committed at the end of that operator's turn, also when
// an error ends it, before the next operator's first post or send.
// With `plan`, a dry run: everything up to the first side effect (the period
// check, both statements, what each channel reads of the request, the row
// check), then one PlannedNotice per operator and switched-on channel into
// `plan`; nothing is opened, purged, posted or sent and no log item written.
// With `markSent` too (alert --mark-sent), the dry run records each notice
// still due in the ledger as sent (reason "marked sent"; one whose operator
// lacks the contact as "no contact"), committed per operator as a run
// commits, after proving the ledger can be written; `plan` then holds what
// it recorded, and nothing of a channel that keeps no ledger.
Variant AlertForTermData(TermDataRun& members, const ChannelTable& channels, XmlDocument& dom,
                         RunLogs& logs, NoticePlan* plan = nullptr, bool markSent = false);

}  // namespace q7
