// `q7faalert history REQUEST`: the history of the request
// (component/request_history.h) as a table or as JSON lines.
#include <unistd.h>

#include <charconv>
#include <iostream>
#include <optional>

#include "cli/commands.h"
#include "cli/history_table.h"
#include "cli/request_file.h"
#include "component/request_history.h"
#include "hosting/history_json.h"
#include "hosting/host_env.h"
#include "platform/database/sqlite_memory.h"
#include "platform/error.h"
#include "platform/terminal_text.h"

namespace q7 {
namespace {

// The period of --period: a whole number from 1 to 32767 (the module's
// iLastPeriod is a 16-bit number), or nothing when it is not one.
std::optional<int32_t> PeriodOption(const std::string& text) {
  int32_t period = 0;
  // from_chars accepts no leading space or plus sign and reports overflow as a fault. It stops
  // quietly at trailing text, so "12x" parses as 12 and is refused only by the comparison of
  // `end`.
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

// An empty history is not a failure: the notice goes to stderr, where it cannot mix with output
// being piped, and the exit code is still 0. The table is written only when there are records.
int ShowHistory(const Arguments& args, const RequestHistory& history) {
  const std::vector<NoticeRecord>& records = history.records;
  if (records.empty()) {
    std::cerr << "q7faalert history: " << TerminalText(NothingFor(history.query, history.year)) << "\n";
  }
  if (args.Flag("json")) {
    WriteHistoryJsonLines(std::cout, records);
  } else if (!records.empty()) {
    // Tells the table writer whether standard output is a terminal, or a pipe or file.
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
  std::optional<int32_t> period;
  if (!args.Option("period").empty()) {
    // Checked before the settings are loaded, so a bad period exits with the usage code whatever
    // state the configuration is in.
    period = PeriodOption(args.Option("period"));
    if (!period) return UsageError("history", "--period must be a whole number from 1 to 32767");
  }
  std::optional<std::string> operatorId;
  // An empty value sets no filter, as with the period above.
  if (!args.Option("operator").empty()) operatorId = args.Option("operator");
  try {
    auto env = MakeHostEnv(LoadHostSettings(args.Option("config")));
    BoundSqliteMemory(env->settings());
    const std::string& source = args.positional[0];
    // The limit on the request's size comes from the settings, so these have to be loaded before
    // the request is read.
    const RequestHistory history =
        ReadRequestHistory(*env, ReadRequest(source, env->settings().xml.max_text_bytes), source,
                           period, operatorId);
    // A set-up failure arrives as text in the result, not as an exception. It is tested before the
    // records are shown; otherwise it could pass for an empty ledger with exit code 0.
    if (!history.setUpFailure.empty()) {
      std::cerr << "q7faalert history: set-up: " << TerminalText(history.setUpFailure) << "\n";
      return kExitFailed;
    }
    return ShowHistory(args, history);
  } catch (const Error& e) {
    std::cerr << "q7faalert history: error " << e.number() << ": " << TerminalText(e.description()) << "\n";
    return kExitFailed;
  }
}

}  // namespace q7
