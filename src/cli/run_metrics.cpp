/*
 * Carries run times from one metrics file to the next and renders them, with the figures of the
 * latest run, as Prometheus text. ReadMetricsTimes parses the old text into a map keyed by account
 * and year, WithRun lays the new run over that map and trims it, and WriteRunMetrics prints the
 * result. Reader and writer share the family names and the label escaping, so a change to the
 * written form needs the matching change in the parser. Durations, messages and receipts are not
 * read back and cover the latest run alone.
 */
#include "cli/run_metrics.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>

#include "component/request_names.h"

namespace q7 {
namespace {

// The first four names are also matched on reading: after renaming one, the values under the old
// name in an existing file are passed over.
constexpr std::string_view kLastRun = "q7faalert_last_run_timestamp_seconds";
constexpr std::string_view kLastSuccess = "q7faalert_last_success_timestamp_seconds";
constexpr std::string_view kLastFailure = "q7faalert_last_failure_timestamp_seconds";
constexpr std::string_view kFailedInARow = "q7faalert_consecutive_failed_runs";
constexpr std::string_view kDuration = "q7faalert_last_run_duration_seconds";
constexpr std::string_view kMessages = "q7faalert_last_run_messages";
constexpr std::string_view kReceipts = "q7faalert_last_run_receipts";

// to_chars without a format gives the shortest text that reads back as the same double, so
// 1700000000 comes out as 1.7e+09. That needs at most 24 characters, which fit the buffer.
std::string Number(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// Cuts to whole seconds: a start at 12.9 s after the epoch gives 12.
double Seconds(std::chrono::system_clock::time_point t) {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
}

// Has no braces, so that callers can append further labels such as channel before Sample closes
// the set.
std::string AccountLabels(const AccountKey& key) {
  return "account=\"" + EscapedLabelValue(key.first) + "\",year=\"" + EscapedLabelValue(key.second) + "\"";
}

void Family(std::ostream& out, std::string_view name, std::string_view help) {
  out << "# HELP " << name << " " << help << "\n# TYPE " << name << " gauge\n";
}

void Sample(std::ostream& out, std::string_view name, const std::string& labels, const std::string& value) {
  out << name << "{" << labels << "} " << value << "\n";
}

// Reads `name="value"` pairs up to the closing brace; false for anything
// else. `at` is just past the opening brace and ends just past the closing.
bool ReadLabels(std::string_view line, size_t& at, std::map<std::string, std::string>& labels) {
  while (at < line.size() && line[at] != '}') {
    // For account="001",year="2026"} the first pass takes the name up to the equals sign, then the
    // value between the quotes, and leaves the position on the y of year.
    const size_t equals = line.find('=', at);
    if (equals == std::string_view::npos || equals + 1 >= line.size() || line[equals + 1] != '"') {
      return false;
    }
    std::string name(line.substr(at, equals - at)), value;
    for (at = equals + 2; at < line.size() && line[at] != '"'; ++at) {
      if (line[at] == '\\' && at + 1 < line.size()) {
        ++at;
        // Undoes EscapedLabelValue: backslash and n become a line feed, and any other escaped
        // character stands for itself. An escaped quote is consumed here, so it does not end the
        // value.
        value += line[at] == 'n' ? '\n' : line[at];
      } else {
        value += line[at];
      }
    }
    // The line ended inside a quoted value, so the pair is incomplete.
    if (at >= line.size()) return false;
    ++at;  // the closing quote
    if (at < line.size() && line[at] == ',') ++at;
    labels[name] = value;
  }
  if (at >= line.size()) return false;
  ++at;
  return true;
}

// Where a kept family's value goes in an account's entry.
void Keep(AccountTimes& entry, std::string_view name, double value) {
  if (name == kLastRun) entry.lastRun = value;
  if (name == kLastSuccess) entry.lastSuccess = value;
  if (name == kLastFailure) entry.lastFailure = value;
  // A count that no run writes (negative, fractional, huge) starts again.
  if (name == kFailedInARow && value >= 0 && value < 1e9 && value == static_cast<double>(static_cast<long>(value))) {
    // The range test runs before the cast, which would be undefined for a value that long cannot
    // hold. A count of 2.5 casts to 2, differs from it and is dropped.
    entry.failedInARow = static_cast<long>(value);
  }
}

// One sample line of a kept family: the family's value for its account and
// year, or nothing when the line is not one.
void ReadTimeLine(std::string_view line, MetricsTimes& times) {
  const size_t brace = line.find('{');
  if (brace == std::string_view::npos) return;
  const std::string_view name = line.substr(0, brace);
  // Tested before the labels are parsed, so the per-run families (duration, messages, receipts)
  // fall out here.
  if (name != kLastRun && name != kLastSuccess && name != kLastFailure && name != kFailedInARow) return;
  size_t at = brace + 1;
  std::map<std::string, std::string> labels;
  if (!ReadLabels(line, at, labels) || !labels.count("account") || !labels.count("year")) return;
  // No run writes so long a name now; one that an older run wrote goes.
  if (labels["account"].size() > kMostRequestNameBytes || labels["year"].size() > kMostRequestNameBytes) return;
  while (at < line.size() && line[at] == ' ') ++at;
  double value = 0;
  const auto [end, fault] = std::from_chars(line.data() + at, line.data() + line.size(), value);
  // The number must end at the line's end or at a space, after which the text format allows a
  // timestamp. 12 and "12 99" both give 12, while 12x is refused.
  if (fault != std::errc() || (end != line.data() + line.size() && *end != ' ')) return;
  Keep(times[{labels["account"], labels["year"]}], name, value);
}

}  // namespace

std::string EscapedLabelValue(std::string_view value) {
  std::string escaped;
  // A single pass over the input, so a backslash added here is not escaped again: a"b becomes
  // a\"b.
  for (char c : value) {
    if (c == '\\' || c == '"') {
      escaped += '\\';
      escaped += c;
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::vector<ChannelOutcomes> ChannelOutcomesOf(const ChannelTable& channels, const RunTally& tally) {
  std::vector<ChannelOutcomes> outcomes;
  for (const std::shared_ptr<Channel>& channel : channels) {
    const ChannelFigures figures = FiguresOf(*channel, tally);
    // A channel that does not count already-sent or given-up notices reports 0 for them.
    outcomes.push_back({std::string(channel->Name()), figures.done, figures.notDone,
                        figures.alreadySent.value_or(0), figures.givenUp.value_or(0)});
    const auto receipts = tally.receipts.find(std::string(channel->Name()));
    if (receipts != tally.receipts.end()) outcomes.back().receipts = receipts->second;
  }
  return outcomes;
}

MetricsTimes ReadMetricsTimes(std::string_view text) {
  MetricsTimes times;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Without a line feed, end is npos and substr takes the rest, so an unterminated last line is
    // still read.
    const std::string_view line = text.substr(0, end);
    if (!line.starts_with('#')) ReadTimeLine(line, times);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return times;
}

MetricsTimes WithRun(MetricsTimes kept, const RunMetrics& run) {
  // Makes an empty entry when the pair is new. Only the fields set below change, so a failed run
  // keeps the earlier last success and a successful one keeps the last failure.
  AccountTimes& own = kept[{run.account, run.year}];
  own.lastRun = Seconds(run.started);
  if (run.succeeded) {
    own.lastSuccess = own.lastRun;
    own.failedInARow = 0;
  } else {
    own.lastFailure = own.lastRun;
    // A missing count starts from 0: the first failure gives 1, and a kept 2 becomes 3.
    own.failedInARow = own.failedInARow.value_or(0) + 1;
  }
  if (kept.size() <= kMostMetricsAccounts) return kept;
  // The accounts and years that ran longest ago go first; one that never ran
  // (a last success alone) counts as oldest.
  std::vector<std::pair<double, AccountKey>> byAge;
  for (const auto& [key, entry] : kept) {
    // Minus infinity sorts before every real time. Pairs with equal times are ordered by account,
    // then year.
    byAge.emplace_back(entry.lastRun.value_or(-std::numeric_limits<double>::infinity()), key);
  }
  const size_t surplus = kept.size() - kMostMetricsAccounts;
  // Only the entries to be removed need sorting: with 1003 pairs the surplus is 3, and the three
  // oldest move to the front.
  std::partial_sort(byAge.begin(), byAge.begin() + static_cast<std::ptrdiff_t>(surplus), byAge.end());
  for (size_t i = 0; i < surplus; ++i) kept.erase(byAge[i].second);
  return kept;
}

// The text format wants all samples of a family together under its header, hence one pass over the
// times per family instead of one per account. A time that is not known gets no sample, not a 0.
void WriteRunMetrics(std::ostream& out, const RunMetrics& run, const MetricsTimes& times) {
  Family(out, kLastRun, "Start of the last alert run, in seconds since the epoch.");
  for (const auto& [key, entry] : times) {
    if (entry.lastRun) Sample(out, kLastRun, AccountLabels(key), Number(*entry.lastRun));
  }
  Family(out, kLastSuccess,
         "Start of the last alert run whose result carried no error number, in seconds since the epoch.");
  for (const auto& [key, entry] : times) {
    if (entry.lastSuccess) Sample(out, kLastSuccess, AccountLabels(key), Number(*entry.lastSuccess));
  }
  Family(out, kLastFailure,
         "Start of the last alert run that failed (an error result, a request that was not well-formed, "
         "or a run stopped before it began), in seconds since the epoch.");
  for (const auto& [key, entry] : times) {
    if (entry.lastFailure) Sample(out, kLastFailure, AccountLabels(key), Number(*entry.lastFailure));
  }
  Family(out, kFailedInARow, "Alert runs in a row that failed, since the last successful one.");
  for (const auto& [key, entry] : times) {
    if (entry.failedInARow) Sample(out, kFailedInARow, AccountLabels(key), std::to_string(*entry.failedInARow));
  }
  const std::string labels = AccountLabels({run.account, run.year});
  Family(out, kDuration, "Duration of the last alert run, in seconds.");
  // Milliseconds to seconds with the fraction kept: 1234 becomes 1.234.
  Sample(out, kDuration, labels, Number(static_cast<double>(run.duration.count()) / 1000.0));
  Family(out, kMessages, "Messages of the last alert run per channel and outcome.");
  for (const ChannelOutcomes& c : run.channels) {
    const std::string channel = labels + ",channel=\"" + EscapedLabelValue(c.channel) + "\",outcome=";
    // All four outcomes are written even at 0, so the set of series does not change from run to
    // run.
    Sample(out, kMessages, channel + "\"sent\"", std::to_string(c.sent));
    Sample(out, kMessages, channel + "\"not_sent\"", std::to_string(c.notSent));
    Sample(out, kMessages, channel + "\"already_sent\"", std::to_string(c.alreadySent));
    Sample(out, kMessages, channel + "\"given_up\"", std::to_string(c.givenUp));
  }
  // With [delivery] receipts only: a run without them writes what it wrote.
  bool receipts = false;
  // Decided before the header goes out, because Family would otherwise print one with no samples
  // under it.
  for (const ChannelOutcomes& c : run.channels) receipts = receipts || !c.receipts.empty();
  if (!receipts) return;
  Family(out, kReceipts, "Sent notices of the period per channel and receipt state, at the end of the last alert run.");
  for (const ChannelOutcomes& c : run.channels) {
    if (c.receipts.empty()) continue;
    const std::string channel = labels + ",channel=\"" + EscapedLabelValue(c.channel) + "\",state=";
    // The states are a fixed list: one that the channel's map lacks is written as 0, and one
    // outside the list is not written.
    for (const char* state : {"delivered", "failed", "bounced", "pending"}) {
      const auto count = c.receipts.find(state);
      Sample(out, kReceipts, channel + "\"" + state + "\"", std::to_string(count == c.receipts.end() ? 0 : count->second));
    }
  }
}

}  // namespace q7
