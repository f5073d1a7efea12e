#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "component/alert_types.h"
#include "component/cls_get_datas.h"
#include "component/cls_ret_term_datas.h"
#include "component/dry_run.h"
#include "component/notice_texts.h"
#include "component/mark_sent.h"
#include "cli/commands.h"
#include "cli/notice_plan_table.h"
#include "cli/metrics_file.h"
#include "cli/request_account.h"
#include "cli/request_file.h"
#include "cli/request_libraries.h"
#include "cli/run_lock.h"
#include "cli/stop_signals.h"
#include "cli/run_logs_file.h"
#include "cli/run_summary.h"
#include "hosting/host_env.h"
#include "hosting/run_catalogs.h"
#include "hosting/settings_file.h"
#include "platform/database/sqlite_memory.h"
#include "platform/error.h"
#include "platform/terminal_text.h"

namespace q7 {
namespace {

// The exit code of a run whose result `failed` (carries an error number):
// with --error-exit, 3 for an error result or a request that was not
// well-formed, 4 for a run that finished but did not reach an operator on a
// channel the operator has.
int RunExitCode(const Arguments& args, bool failed, const clsGetDatas* run) {
  if (!args.Flag("error-exit")) return kExitOk;
  if (failed || (run && !run->last_request_well_formed())) {
    return kExitResultError;
  }
  if (run && run->last_tally().undelivered > 0) return kExitNotDelivered;
  return kExitOk;
}

// The run's figures for the metrics file, every channel of the table named,
// switched on or not, so that a collector sees zeros rather than no series.
// A request that is not well-formed is answered with the flag "1", but no
// alert ran: it is no success, as for --error-exit.
RunMetrics MetricsOf(const std::string& result, const clsGetDatas* run,
                     std::chrono::system_clock::time_point started, std::chrono::milliseconds duration) {
  const bool succeeded = !ResultCarriesError(result) && (!run || run->last_request_well_formed());
  const RunTally tally = run ? run->last_tally() : RunTally{};
  return RunMetrics{ResultAttribute(result, "account"), ResultAttribute(result, "year"), succeeded,
                    started, duration,
                    ChannelOutcomesOf(run ? run->channels() : BuiltInChannels(), tally)};
}

// The files the run leaves besides its deliveries. They are opened before the
// run and written after it: the run is over then and has sent what it sent, so
// a file that cannot be written now must not turn it into a failure that a
// scheduler retries.
struct RunFiles {
  std::optional<RunLogsFile> logs;
  std::optional<MetricsFile> metrics;
  std::chrono::system_clock::time_point started;
};

void ReportNotWritten(const Error& e) {
  std::cerr << "q7faalert: error " << e.number() << ": " << TerminalText(e.description())
            << " (the run itself is done; its exit code is not changed)\n";
}

void WriteRunFiles(RunFiles& files, const std::string& result, const clsGetDatas* run,
                   std::chrono::milliseconds duration) {
  // Referred to, not copied: at a million messages the logs are tens of MiB.
  const RunLogs noLogs;
  const RunLogs& logs = run ? run->last_logs() : noLogs;
  try {
    if (files.logs) files.logs->Write(logs);
  } catch (const Error& e) {
    ReportNotWritten(e);
  }
  try {
    if (files.metrics) {
      files.metrics->Write(MetricsOf(result, run, files.started, duration));
    }
  } catch (const Error& e) {
    ReportNotWritten(e);
  }
}

// After the result document: the logs and metrics files, why set-up stopped
// short, the summary line. Returns the exit code.
int ReportRun(const Arguments& args, const std::string& result, const clsGetDatas* run,
              std::chrono::milliseconds duration, RunFiles& files) {
  WriteRunFiles(files, result, run, duration);
  const bool failed = ResultCarriesError(result);
  // The result document keeps the error of the statement that failed; why
  // set-up stopped short before it is the operator's clue.
  // A request refused as a bad parameter says why there too.
  if ((failed || (run && !run->last_request_well_formed())) && run && !run->set_up_failure().empty()) {
    std::cerr << "q7faalert: set-up: " << TerminalText(run->set_up_failure()) << "\n";
  }
  // The result names the first bad row; whoever mends the data needs them all.
  if (failed && run) {
    for (const std::string& row : run->last_bad_rows()) {
      std::cerr << "q7faalert: bad row: " << TerminalText(row) << "\n";
    }
  }
  if (args.Flag("summary")) {
    const ChannelTable builtIn = run ? ChannelTable{} : BuiltInChannels();
    std::cerr << RunSummaryJson(result, run ? run->channels() : builtIn,
                                run ? run->last_tally() : RunTally{}, duration)
              << "\n";
  }
  return RunExitCode(args, failed, run);
}

// The dry run (component/dry_run.h): the delivery libraries are not loaded,
// the run is not locked and nothing is written.
int RunDryRun(const Arguments& args, Env& env, const std::string& request) {
  const DryRun dryRun = DryRunRequest(env, request);
  std::cout << NoticePlanTable(dryRun.run->last_plan()) << dryRun.result << "\n" << std::flush;
  RunFiles noFiles;
  return ReportRun(args, dryRun.result, dryRun.run.get(), std::chrono::milliseconds(0), noFiles);
}

// Marking the period told (component/mark_sent.h): as the dry run, but it
// writes the ledger, so it is locked as a run is.
int RunMarkSent(const Arguments& args, Env& env, const std::string& request) {
  const std::optional<RunLock> runLock = LockRun(env.settings(), request);
  const MarkedSent marked = MarkSentRequest(env, request);
  std::cout << NoticePlanTable(marked.run->last_plan()) << marked.result << "\n" << std::flush;
  RunFiles noFiles;
  return ReportRun(args, marked.result, marked.run.get(), std::chrono::milliseconds(0), noFiles);
}

// The options that a dry run or a marking run cannot take: neither is a run
// whose logs, figures or summary a scheduler should read. Returns the usage
// error's exit code, or 0.
int RefusedTogether(const Arguments& args) {
  const bool dryRun = args.Flag("dry-run"), markSent = args.Flag("mark-sent");
  if (dryRun && markSent) {
    return UsageError("alert",
                      "--dry-run writes nothing and --mark-sent writes the ledger: give one of them");
  }
  if (!dryRun && !markSent) return 0;
  if (args.Option("logs").empty() && args.Option("metrics").empty() && !args.Flag("summary")) {
    return 0;
  }
  return UsageError("alert", dryRun ? "--dry-run writes and sends nothing: leave out --logs, "
                                      "--metrics and --summary"
                                    : "--mark-sent sends nothing and writes only the ledger: "
                                      "leave out --logs, --metrics and --summary");
}

// The metrics file of a run: --metrics FILE as given, else [metrics] file
// for the request's account and year; "" for none.
std::string MetricsPathOf(const Arguments& args, const std::string& pattern, const RequestAccount& names) {
  if (!args.Option("metrics").empty()) return args.Option("metrics");
  return pattern.empty() ? "" : MetricsFilePath(pattern, names.account, names.year);
}

// A run that the settings file stopped is still a failed run of its account
// and year, in the metrics file that --metrics or the refused file names,
// when the request can be read with the default bounds. Only the settings'
// own error is reported: nothing here throws.
void OpenMetricsOfRefusedSettings(const Arguments& args, RunFiles& files, RequestAccount& names) {
  const std::string pattern = MetricsFileOfRefusedSettings(SettingsPath(args.Option("config")));
  if (args.Option("metrics").empty() && pattern.empty()) return;
  try {
    const size_t bound = Settings{}.xml.max_text_bytes;
    names = RequestAccountOf(ReadRequest(args.positional.empty() ? "-" : args.positional[0], bound), bound);
    files.metrics.emplace(MetricsPathOf(args, pattern, names));
  } catch (const Error&) {
    files.metrics.reset();
  }
}

// After a run that the host stopped before it began (exit 1): a failed run
// with nothing sent, every channel of the table named.
void WriteStoppedRun(RunFiles& files, const RequestAccount& names, std::chrono::milliseconds duration) {
  if (!files.metrics) return;
  RunMetrics metrics{names.account, names.year, false, files.started, duration, {}};
  for (const std::shared_ptr<Channel>& channel : BuiltInChannels()) {
    metrics.channels.push_back({std::string(channel->Name())});
  }
  try {
    files.metrics->Write(metrics);
  } catch (const Error& e) {
    std::cerr << "q7faalert: error " << e.number() << ": " << TerminalText(e.description()) << "\n";
  }
}

}  // namespace

int RunAlertCommand(const Arguments& args) {
  if (args.positional.size() > 1) {
    return UsageError("alert", "one request file at most (or - for standard input)");
  }
  if (const int refused = RefusedTogether(args)) return refused;
  RunFiles files;
  RequestAccount names;
  files.started = std::chrono::system_clock::now();
  const auto commandStarted = std::chrono::steady_clock::now();
  try {
    // Everything the run depends on is checked before it starts: the
    // settings, the request, the metrics file, the libraries its channels
    // use and the logs file.
    Settings settings;
    try {
      settings = LoadHostSettings(args.Option("config"));
    } catch (const Error&) {
      // Only the runs that would write metrics count as failed ones.
      if (!args.Flag("dry-run") && !args.Flag("mark-sent")) OpenMetricsOfRefusedSettings(args, files, names);
      throw;
    }
    // The service's daily timer is safe only with the ledger: its unit turns
    // it on here, whatever a kept older settings file says.
    if (args.Flag("once-per-period")) settings.delivery.once_per_period = true;
    if (args.Flag("mark-sent") && !settings.delivery.once_per_period) {
      return UsageError("alert",
                        "--mark-sent records in the notice ledger, which this run does not keep: "
                        "add --once-per-period or set [delivery] once_per_period = true");
    }
    auto env = MakeHostEnv(std::move(settings));
    BoundSqliteMemory(env->settings());
    const size_t bound = env->settings().xml.max_text_bytes;
    const std::string request = ReadRequest(args.positional.empty() ? "-" : args.positional[0], bound);
    // A text that would send a whole notice empty stops the run before it
    // starts; a run that stops so is counted as failed in the metrics.
    if (args.Flag("dry-run") || args.Flag("mark-sent")) {
      CheckNoticeTexts(env->settings(), request, *LoadRunCatalogs(env->settings()));
      return args.Flag("dry-run") ? RunDryRun(args, *env, request) : RunMarkSent(args, *env, request);
    }
    // First of the run's files: from here on a run that stops is counted.
    names = RequestAccountOf(request, bound);
    const std::string metricsPath = MetricsPathOf(args, env->settings().metrics.file, names);
    if (!metricsPath.empty()) files.metrics.emplace(metricsPath);
    CheckNoticeTexts(env->settings(), request, *LoadRunCatalogs(env->settings()));
    env->set_delivery_libraries(LoadRequestLibraries(env->settings(), request));
    // The lock comes before the logs file's temporary file, which a second
    // run with the same --logs would otherwise truncate under the first.
    const std::optional<RunLock> runLock = LockRun(env->settings(), request);
    if (!args.Option("logs").empty()) files.logs.emplace(args.Option("logs"));

    auto host = env->Create<clsRetTermDatas>(kClsRetTermDatasClassName);
    // From here on a stop signal lets the run end in order.
    const StopSignals stopSignals;
    env->set_stop_request(stopSignals);
    files.started = std::chrono::system_clock::now();
    const auto started = std::chrono::steady_clock::now();
    const std::string result = host->Alert(request);
    const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::cout << result << "\n" << std::flush;
    const int exitCode = ReportRun(args, result, host->last_get_datas().get(), duration, files);
    env->set_stop_request(StopRequest::Never());
    // As a process that the signal ended, so that a supervisor sees it.
    return stopSignals.Signal() != 0 ? 128 + stopSignals.Signal() : exitCode;
  } catch (const Error& e) {
    std::cerr << "q7faalert: error " << e.number() << ": " << TerminalText(e.description()) << "\n";
    WriteStoppedRun(files, names, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - commandStarted));
    return kExitFailed;
  }
}

}  // namespace q7
