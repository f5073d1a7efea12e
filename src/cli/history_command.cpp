// `q7faalert history REQUEST`: who was told what, when, on which channel and
// with what outcome, from the notice ledger of the request's account and
// year. It sets up as the run does (settings, request, connection texts and
// their checks, login), then only reads.
#include <unistd.h>

#include <charconv>
#include <iostream>
#include <optional>

#include "component/request_set_up.h"
#include "data/get_datas_members.h"
#include "cli/commands.h"
#include "cli/history_table.h"
#include "hosting/host_env.h"
#include "notify/ledger_history.h"
#include "cli/request_file.h"
#include "platform/conversions.h"
#include "platform/database/sqlite_memory.h"
#include "platform/error.h"
#include "platform/terminal_text.h"

namespace q7 {
namespace {

// The period of --period: a whole number from 1 to 32767 (the module's
// iLastPeriod is a 16-bit number), or nothing when it is not one.
std::optional<int32_t> PeriodOption(const std::string& text) {
  int32_t period = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), period);
  if (fault != std::errc() || end != text.data() + text.size() || period < 1 || period > 32767) {
    return std::nullopt;
  }
  return period;
}

// Where the ledger holds nothing for the query, stderr says for what.
std::string NothingFor(const HistoryQuery& query, const std::string& year) {
  std::string what = "no notices in the ledger for account " + query.account + ", year " + year;
  if (query.period) what += ", period " + std::to_string(*query.period);
  if (query.operatorId) what += ", operator " + *query.operatorId;
  return what;
}

int ShowHistory(const Arguments& args, const HistoryQuery& query, GetDatasMembers& members) {
  const std::vector<NoticeRecord> records = ReadNoticeHistory(members.cn(), query);
  if (records.empty()) std::cerr << "q7faalert history: " << TerminalText(NothingFor(query, members.m_sYear)) << "\n";
  if (args.Flag("json")) {
    WriteHistoryJsonLines(std::cout, records);
  } else if (!records.empty()) {
    WriteHistoryTable(std::cout, records, isatty(STDOUT_FILENO) == 1);
  }
  std::cout << std::flush;
  return kExitOk;
}

}  // namespace

int RunHistoryCommand(const Arguments& args) {
  if (args.positional.size() != 1) {
    return UsageError("history", "one request file (or - for standard input)");
  }
  HistoryQuery query;
  if (!args.Option("period").empty()) {
    query.period = PeriodOption(args.Option("period"));
    if (!query.period) return UsageError("history", "--period must be a whole number from 1 to 32767");
  }
  if (!args.Option("operator").empty()) query.operatorId = args.Option("operator");
  try {
    auto env = MakeHostEnv(LoadHostSettings(args.Option("config")));
    BoundSqliteMemory(env->settings());
    GetDatasMembers members(*env);
    const std::string& source = args.positional[0];
    const std::string setUp = SetUpFromRequest(
        members, ReadRequest(source, env->settings().xml.max_text_bytes), source);
    if (!setUp.empty()) {
      std::cerr << "q7faalert history: set-up: " << TerminalText(setUp) << "\n";
      return kExitFailed;
    }
    query.account = members.m_sAccount;
    query.receipts = env->settings().delivery.receipts;
    query.year = ToLong(Variant(members.m_sYear));
    return ShowHistory(args, query, members);
  } catch (const Error& e) {
    std::cerr << "q7faalert history: error " << e.number() << ": " << TerminalText(e.description()) << "\n";
    return kExitFailed;
  }
}

}  // namespace q7
