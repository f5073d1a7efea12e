#include "component/request_check.h"

#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include "component/notice_texts.h"
#include "component/operator_check.h"
#include "component/request_set_up.h"
#include "component/get_datas_members.h"
#include "component/run_context_of.h"
#include "data/operators.h"
#include "data/term_data_sql.h"
#include "notify/channel_table.h"
#include "notify/notice_ledger.h"
#include "notify/run_ledger.h"
#include "notify/run_context.h"
#include "platform/conversions.h"
#include "platform/error.h"

namespace q7 {
namespace {

std::string RunFails(const Error& e) {
  return ": error " + std::to_string(e.number()) + ": " + e.description() + ": the run fails";
}

// The expiring assets of `period` through the run's own statement, or
// nothing (with a finding) when the statement fails.
std::shared_ptr<Recordset> ExpiringAssets(GetDatasMembers& m, int16_t period, Findings& findings) {
  try {
    const std::string sql = GetTermDataSql(m.login(), period);
    auto rs = std::make_shared<Recordset>();
    rs->Open(sql, m.cn(), kCursorStatic, kLockReadOnly, -1);
    return rs;
  } catch (const Error& e) {
    findings.push_back("fa_Cards: the expiring-asset statement of period " + std::to_string(period) +
                       RunFails(e));
    return nullptr;
  }
}

// The operators are checked when no asset expires too: the next period's run
// tells the same people.
std::shared_ptr<Recordset> NoAssets() {
  ResultSet none;
  none.columns = {"sCardNum", "sAssetNum", "sAssetName"};
  return std::make_shared<Recordset>(std::move(none));
}

// What the switched-on channels read from the request, as the run prepares
// them before its first side effect; a blank SMS server leaves every
// operator without an SMS.
void PrepareChannels(GetDatasMembers& m, const std::vector<Channel*>& on, Findings& findings) {
  const RunContext run = RunContextOf(m);
  for (Channel* channel : on) {
    try {
      channel->Prepare(run, m.dom());
    } catch (const Error& e) {
      findings.push_back("request: the " + std::string(channel->Name()) + " channel" + RunFails(e));
      continue;
    }
    if (channel->Name() == "sms" && m.m_sSmsServer.find_first_not_of(' ') == std::string::npos) {
      findings.push_back("request: the SMS server is blank: no operator gets an SMS");
    }
  }
}

// The run's notice ledger, read as the run reads it when it keeps one
// ([delivery] once_per_period and SMS or mail on): its faults are findings,
// and with it the row check judges only what is still due.
std::optional<NoticeLedger> ReadLedger(GetDatasMembers& m, const ChannelTable& table,
                                       const std::vector<Channel*>& on,
                                       std::optional<int16_t> period, Findings& findings) {
  if (!period) return std::nullopt;
  RunContext run = RunContextOf(m);
  run.period = *period;
  std::optional<NoticeLedger> ledger = RunLedger(run, table, on);
  if (!ledger) return ledger;
  std::ostringstream warnings;
  try {
    ledger->Load(warnings);
    ledger->ProveWritable();
  } catch (const Error& e) {
    findings.push_back("FA_NoticeLedger" + RunFails(e));
    return std::nullopt;
  }
  std::istringstream lines(warnings.str());
  constexpr std::string_view kPrefix = "q7faalert: ";
  for (std::string line; std::getline(lines, line);) {
    findings.push_back("FA_NoticeLedger: " + line.substr(line.starts_with(kPrefix) ? kPrefix.size() : 0));
  }
  return ledger;
}

// An empty selection is no error to the run: it answers "There is nothing to
// alert." while assets expire, as at a year's start before anyone holds the
// authority of the new year.
void CheckSomeoneIsTold(GetDatasMembers& m, XmlDocument& dom, const Recordset& rsOperator,
                        Findings& findings) {
  if (!(rsOperator.Bof() && rsOperator.Eof())) return;
  const std::string nobody = ": no operator would be told: ";
  if (NodeValue(dom.SelectSingleNode("//Notify/Object/@all")) != "checked") {
    findings.push_back("request" + nobody + "no listed id names a Ua_User row");
    return;
  }
  const std::string where = " of account " + m.m_sAccount + ", year " + m.m_sYear;
  const std::shared_ptr<Recordset> holders =
      AllModeOperators(m.cn(), "", m.m_sAccount, ToLong(Variant(m.m_sYear)));
  if (holders->Bof() && holders->Eof()) {
    findings.push_back("ua_holdauth" + nobody +
                       "no user with a Ua_User row holds the alert authority (FA18082 or admin, "
                       "directly or through a role)" + where);
    return;
  }
  const std::size_t count = holders->RecordCount();
  findings.push_back("request" + nobody + "the filter selects none of the " + std::to_string(count) +
                     (count == 1 ? " holder" : " holders") + " of the alert authority" + where);
}

void CheckRecipients(GetDatasMembers& m, Recordset& rsAlert, std::optional<int16_t> period,
                     const LocaleCatalogs& catalogs, Findings& findings) {
  XmlDocument& dom = m.dom();
  std::shared_ptr<Recordset> rsOperator;
  try {
    rsOperator = GetOperators(dom, m.cn());
  } catch (const Error& e) {
    findings.push_back("ua_user: the operator statement" + RunFails(e));
    return;
  }
  CheckSomeoneIsTold(m, dom, *rsOperator, findings);
  const ChannelTable channels = BuiltInChannels();
  const std::vector<Channel*> on = SwitchedOnChannels(channels, dom);
  PrepareChannels(m, on, findings);
  std::optional<NoticeLedger> ledger = ReadLedger(m, channels, on, period, findings);
  RunContext run = RunContextOf(m);
  if (period) run.period = *period;
  run.ledger = ledger ? &*ledger : nullptr;
  CheckOperators(run, on, *rsOperator, rsAlert, catalogs, findings);
  // The operator statement took the year as a whole number in all mode, and
  // found the ids attribute in list mode.
  if (NodeValue(dom.SelectSingleNode("//Notify/Object/@all")) == "checked") {
    CheckHoldersWithoutUser(m.cn(), m.m_sAccount, ToLong(Variant(m.m_sYear)), findings);
  } else {
    CheckListedIdsWithoutUser(
        m.cn(), SplitIds(NodeValue(dom.SelectSingleNode("//Notify/Object/@ids"))), findings);
  }
}

Findings CheckRun(GetDatasMembers& m, const LocaleCatalogs& catalogs) {
  Findings findings;
  try {
    CheckNoticeTexts(m.env.settings(), m.dom(), catalogs);
  } catch (const Error& e) {
    findings.push_back("resources: " + e.description() + ": the run stops before it starts");
  }
  Connection& cn = m.cn();
  std::optional<int16_t> period;
  try {
    period = CheckLastPeriod(cn, findings);
    CheckWritableDate(cn, findings);
  } catch (const Error& e) {
    // The run's first statement: what fails here fails the run.
    findings.push_back("accinformation: the period settings" + RunFails(e));
  }
  CheckAccountItem(m.login(), m.m_sAccount, m.m_sYear, findings);
  std::shared_ptr<Recordset> rsAlert = period ? ExpiringAssets(m, *period, findings) : nullptr;
  if (rsAlert) {
    CheckCardsListedTwice(*rsAlert, cn, findings);
  } else {
    rsAlert = NoAssets();
  }
  CheckRecipients(m, *rsAlert, period, catalogs, findings);
  return findings;
}

}  // namespace

RequestCheck CheckRequest(Env& env, const std::string& request, const std::string& source,
                          const LocaleCatalogs& catalogs) {
  GetDatasMembers members(env);
  RequestCheck check;
  check.setUpFailure = SetUpFromRequest(members, request, source);
  check.account = members.m_sAccount;
  check.year = members.m_sYear;
  if (check.setUpFailure.empty()) check.findings = CheckRun(members, catalogs);
  return check;
}

}  // namespace q7
