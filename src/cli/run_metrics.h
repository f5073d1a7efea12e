#pragma once
// A run's figures as a Prometheus text file (the exposition format that
// node_exporter's textfile collector reads), for `alert --metrics FILE` and
// [metrics] file:
//
//   q7faalert_last_run_timestamp_seconds{account,year}      when the run started
//   q7faalert_last_success_timestamp_seconds{account,year}  the last run whose
//       result carried no error number, kept from the file a run replaces
//   q7faalert_last_failure_timestamp_seconds{account,year}  the last run that
//       failed (an error result, a request that is not well-formed, or a run
//       that the host stopped before it began), kept likewise
//   q7faalert_consecutive_failed_runs{account,year}  the runs that failed
//       since the last success, kept likewise; 0 after a success
//   q7faalert_last_run_duration_seconds{account,year}
//   q7faalert_last_run_messages{account,year,channel,outcome}
//       channel the channel's name ("infocenter", "sms", "mail"); outcome
//       "sent", "not_sent", "already_sent", "given_up"
//
// The timestamps of the other accounts and years in the replaced file stay as
// they were, so that a file that several requests share keeps each one's, up
// to kMostMetricsAccounts pairs: past that the pairs that ran longest ago
// go, never the others all at once.
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/run_tally.h"
#include "notify/channel_table.h"

namespace q7 {

struct ChannelOutcomes {
  std::string channel;  // the channel's name: "infocenter", "sms", "mail"
  long sent = 0;
  long notSent = 0;
  long alreadySent = 0;
  long givenUp = 0;
  // With [delivery] receipts: sent notices per receipt state.
  std::map<std::string, long> receipts = {};
};

struct RunMetrics {
  std::string account, year;  // as the result document names them
  bool succeeded = false;     // the result carries no error number
  std::chrono::system_clock::time_point started;
  std::chrono::milliseconds duration{0};
  std::vector<ChannelOutcomes> channels;
};

// The outcomes of every channel of `channels`, switched on or not, in table
// order, as `tally` counted them.
std::vector<ChannelOutcomes> ChannelOutcomesOf(const ChannelTable& channels, const RunTally& tally);

// The times of one account and year, in seconds since the epoch, and its
// failed runs since the last success.
struct AccountTimes {
  std::optional<double> lastRun, lastSuccess, lastFailure;
  std::optional<long> failedInARow;
};
using AccountKey = std::pair<std::string, std::string>;  // account, year
using MetricsTimes = std::map<AccountKey, AccountTimes>;

// The times a metrics file holds; lines that are not ours, and those of an
// account or year longer than any run may have now (request_names.h), are
// passed over.
MetricsTimes ReadMetricsTimes(std::string_view text);

// The account-year pairs a metrics file keeps times of.
inline constexpr size_t kMostMetricsAccounts = 1000;

// `kept` with the run's own times laid over it: its start as the last run,
// and as the last success (no failed runs in a row) when it succeeded, else
// as the last failure (one more failed run in a row). Of more than
// kMostMetricsAccounts pairs, those with the oldest last run go.
MetricsTimes WithRun(MetricsTimes kept, const RunMetrics& run);

// Writes the metrics of `run`, and the times of `times`, as Prometheus text.
void WriteRunMetrics(std::ostream& out, const RunMetrics& run, const MetricsTimes& times);

// A label value as the text format writes it: \ " and line feed escaped.
std::string EscapedLabelValue(std::string_view value);

}  // namespace q7
