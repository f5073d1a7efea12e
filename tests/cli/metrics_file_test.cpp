// `alert --metrics FILE` and [metrics] file: the Prometheus text file of a
// run, as promtool and node_exporter's textfile collector read it, the last
// success kept across failed runs, the failed runs counted, also those the
// host stopped before they began, and a file that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixtures/alert_fixture.h"
#include "cli/run_metrics.h"
#include "fixtures/host_run.h"

namespace q7::test {
namespace {

// `promtool ARGS` in `dir` with `input` on stdin; its exit code and what it
// printed. Debian's prometheus package has it (scripts/install-deps).
HostOutcome Promtool(const std::string& dir, const std::string& args, const std::string& input = "") {
  const SpawnFiles files{dir, dir + "/.promtool-in", dir + "/.promtool-out", dir + "/.promtool-out"};
  std::ofstream(files.in, std::ios::binary) << input;
  CommandWords command = Words(args);
  command.insert(command.begin(), "promtool");
  return {SpawnAndWait(command, files), FileText(files.out), ""};
}

// A sample's value in a metrics text, "" when the line is not there.
std::string SampleValue(const std::string& text, const std::string& series) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(series + " ", 0) == 0) return line.substr(series.size() + 1);
  }
  return "";
}

std::string TimeSeries(const char* name, const std::string& account = "001", const std::string& year = "2026") {
  return std::string("q7faalert_") + name + "_timestamp_seconds{account=\"" + account + "\",year=\"" + year + "\"}";
}

TEST(RunMetricsText, TimesComeBackFromTheTextForEveryLabelValue) {
  MetricsTimes times;
  const std::string accounts[] = {"001", "a\"b", "back\\slash", "line\nfeed", "", "\xe8\xb4\xa6"};
  double second = 1000;
  for (const std::string& account : accounts) {
    times[{account, "2026"}] = {second, second - 1, second - 2, 3};
    second += 10;
  }
  times[{"002", "2026"}] = {5000, std::nullopt, 5000, 7};  // a run that never succeeded
  RunMetrics run{"001", "2026", true, {}, std::chrono::milliseconds(1500), {{"sms", 3, 1, 2}}};
  std::ostringstream text;
  WriteRunMetrics(text, run, times);
  // Lines that are not ours, or not whole, are passed over.
  const std::string noise =
      "other_metric{account=\"x\",year=\"1\"} 5\n"
      "q7faalert_last_run_timestamp_seconds{account=\"y\"} 7\n"
      "q7faalert_last_run_timestamp_seconds{account=\"z\",year=\"1\"} seven\n"
      "q7faalert_last_run_timestamp_seconds{account=\"open,year=\"1\"} 8\n";
  const MetricsTimes back = ReadMetricsTimes(text.str() + noise);
  EXPECT_EQ(back.size(), times.size()) << text.str();
  for (const auto& [key, entry] : times) {
    SCOPED_TRACE(key.first);
    ASSERT_TRUE(back.count(key));
    EXPECT_EQ(back.at(key).lastRun, entry.lastRun);
    EXPECT_EQ(back.at(key).lastSuccess, entry.lastSuccess);
    EXPECT_EQ(back.at(key).lastFailure, entry.lastFailure);
    EXPECT_EQ(back.at(key).failedInARow, entry.failedInARow);
  }
  EXPECT_NE(text.str().find("{account=\"line\\nfeed\",year=\"2026\"}"), std::string::npos);
  EXPECT_EQ(SampleValue(text.str(), "q7faalert_last_run_duration_seconds{account=\"001\",year=\"2026\"}"), "1.5");
  EXPECT_EQ(SampleValue(text.str(), "q7faalert_last_run_messages{account=\"001\",year=\"2026\","
                                    "channel=\"sms\",outcome=\"already_sent\"}"),
            "2");

  char pattern[] = "/tmp/q7metrics-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const HostOutcome check = Promtool(pattern, "check metrics", text.str());
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  std::filesystem::remove_all(pattern);
}

// With receipts the sent notices per receipt state, every state given (0
// where none), for the channels that keep receipts only; promtool takes it.
TEST(RunMetricsText, ReceiptStatesPerChannelOnlyWithReceipts) {
  RunMetrics run{"001", "2026", true, {}, std::chrono::milliseconds(10), {{"infocenter", 1}, {"sms", 3}, {"mail", 2}}};
  std::ostringstream without;
  WriteRunMetrics(without, run, {});
  EXPECT_EQ(without.str().find("q7faalert_last_run_receipts"), std::string::npos);
  run.channels[1].receipts = {{"delivered", 2}, {"pending", 1}};
  run.channels[2].receipts = {{"bounced", 1}, {"pending", 1}};
  std::ostringstream text;
  WriteRunMetrics(text, run, {});
  const std::string series = "q7faalert_last_run_receipts{account=\"001\",year=\"2026\",channel=";
  EXPECT_EQ(SampleValue(text.str(), series + "\"sms\",state=\"delivered\"}"), "2");
  EXPECT_EQ(SampleValue(text.str(), series + "\"sms\",state=\"failed\"}"), "0");
  EXPECT_EQ(SampleValue(text.str(), series + "\"mail\",state=\"bounced\"}"), "1");
  EXPECT_EQ(SampleValue(text.str(), series + "\"infocenter\",state=\"pending\"}"), "");
  char pattern[] = "/tmp/q7metrics-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const HostOutcome check = Promtool(pattern, "check metrics", text.str());
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  std::filesystem::remove_all(pattern);
}

// Past kMostMetricsAccounts pairs the ones that ran longest ago go, one for
// one; the run's own and every newer one stay.
TEST(RunMetricsText, PastTheBoundTheOldestRunsGo) {
  MetricsTimes times;
  times[{"never-ran", "2026"}] = {std::nullopt, 10, std::nullopt, std::nullopt};
  for (size_t i = 0; i < kMostMetricsAccounts; ++i) {
    times[{"a" + std::to_string(i), "2026"}] = {static_cast<double>(100 + i), std::nullopt, std::nullopt, std::nullopt};
  }
  const RunMetrics run{"new", "2026", true, std::chrono::system_clock::time_point(std::chrono::seconds(5000)),
                       {}, {}};
  const MetricsTimes kept = WithRun(times, run);
  EXPECT_EQ(kept.size(), kMostMetricsAccounts);
  EXPECT_FALSE(kept.count({"never-ran", "2026"}));
  EXPECT_FALSE(kept.count({"a0", "2026"}));
  EXPECT_TRUE(kept.count({"a1", "2026"}));
  EXPECT_TRUE(kept.count({"new", "2026"}));
  EXPECT_EQ(WithRun(kept, run).size(), kMostMetricsAccounts) << "the run's own pair is not one more";
}

class MetricsFileTest : public AlertFixture {
 protected:
  HostOutcome Alert(const std::string& request, const std::string& extra, const std::string& umask = "0022") {
    std::ofstream(dir_ + "/request.xml") << request;
    std::ofstream(dir_ + "/settings.toml") << "[resources]\ndir = \"" << Q7_SOURCE_DIR << "/resources\"\n";
    return RunHost(dir_, Words("alert request.xml --config settings.toml " + extra), "",
                   {"sh", "-c", "umask " + umask + " && exec \"$@\"", "sh"});
  }
  std::string Metrics() const { return FileText(dir_ + "/run.prom"); }
};

// A failed run keeps the success that the file held, for its own account and
// year and for the others the file names; a success moves it on.
TEST_F(MetricsFileTest, TheLastSuccessOutlivesFailedRuns) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  AddExpiringAsset(1, "C1", "Desk");
  std::ofstream(dir_ + "/run.prom") << "# an earlier run\n"
                                    << TimeSeries("last_run") << " 900\n"
                                    << TimeSeries("last_success") << " 1000\n"
                                    << TimeSeries("last_success", "002") << " 2000\n";
  RequestParts broken;
  broken.connString = "Provider=SQLite;Data Source=" + dir_ + "/nowhere;";
  struct Step {
    const char* what;
    std::string request;
    std::string success001;  // "" for a fresh time (after 1000)
  } steps[] = {
      {"a set-up error", Request(broken), "1000"},
      {"a request that is not well-formed", "<alert", "1000"},
      {"a run that tells", Request({}), ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const HostOutcome o = Alert(step.request, "--metrics run.prom");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    const std::string text = Metrics();
    const std::string success = SampleValue(text, TimeSeries("last_success"));
    if (step.success001.empty()) {
      EXPECT_GT(std::stod(success), 1000) << text;
      EXPECT_EQ(success, SampleValue(text, TimeSeries("last_run"))) << text;
    } else {
      EXPECT_EQ(success, step.success001) << text;
    }
    EXPECT_EQ(SampleValue(text, TimeSeries("last_success", "002")), "2000") << text;
    const HostOutcome check = Promtool(dir_, "check metrics", text);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err << text;
  }
  EXPECT_EQ(SampleValue(Metrics(), TimeSeries("last_success", "", "")), "") << "a broken request is no success";
  EXPECT_NE(SampleValue(Metrics(), TimeSeries("last_run", "", "")), "");
  const std::string channel = "q7faalert_last_run_messages{account=\"001\",year=\"2026\",channel=";
  EXPECT_EQ(SampleValue(Metrics(), channel + "\"infocenter\",outcome=\"sent\"}"), "1");
  EXPECT_EQ(SampleValue(Metrics(), channel + "\"sms\",outcome=\"sent\"}"), "0") << "every channel is named";
}

// Whatever one run or an older file brings, the other accounts' times stay:
// a 200,000-byte account is refused as a parameter (and so named nowhere),
// and of a file over 1 MiB the whole lines of its first MiB are read.
TEST_F(MetricsFileTest, OneRunKeepsEveryOtherAccountsTimes) {
  const std::string others = TimeSeries("last_run", "002") + " 900\n" + TimeSeries("last_success", "003") + " 800\n";
  RequestParts huge;
  huge.account = std::string(200000, 'a');
  struct Case {
    const char* what;
    std::string file, request;
  } cases[] = {
      {"a huge account", others, Request(huge)},
      {"a file over 1 MiB", others + "# " + std::string(2 << 20, 'x') + "\n" + TimeSeries("last_run", "004") + " 1\n",
       Request({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir_ + "/run.prom", std::ios::trunc) << c.file;
    const HostOutcome o = Alert(c.request, "--metrics run.prom");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    const std::string text = Metrics();
    EXPECT_EQ(SampleValue(text, TimeSeries("last_run", "002")), "900") << text.substr(0, 2000);
    EXPECT_EQ(SampleValue(text, TimeSeries("last_success", "003")), "800");
    EXPECT_LT(text.size(), 64u << 10);
  }
}

// The collector runs as another user: the file is readable whatever the
// run's umask, and a link planted at its name is replaced, not written through.
TEST_F(MetricsFileTest, TheFileIsReadableByOthersAndReplacesWhatWasThere) {
  std::ofstream(dir_ + "/victim") << "untouched";
  std::filesystem::create_symlink(dir_ + "/victim", dir_ + "/run.prom");
  const HostOutcome o = Alert(Request({}), "--metrics run.prom", "0077");
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(FileText(dir_ + "/victim"), "untouched");
  struct stat status {};
  ASSERT_EQ(lstat((dir_ + "/run.prom").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  EXPECT_NE(SampleValue(Metrics(), TimeSeries("last_success")), "");
}

// A metrics file that cannot be made stops the host before the run, as the
// logs file does: nothing is posted and no temporary file is left.
TEST_F(MetricsFileTest, AFileThatCannotBeMadeStopsTheHostBeforeTheRun) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  AddExpiringAsset(1, "C1", "Desk");
  std::filesystem::create_directories(dir_ + "/folder");
  struct Case {
    std::string path, why;
  } cases[] = {
      {dir_ + "/missing/run.prom", ": No such file or directory"},
      {dir_ + "/folder", ": it is a folder"},
  };
  for (const Case& c : cases) {
    const HostOutcome o = Alert(Request({}), "--metrics " + c.path);
    EXPECT_EQ(o.exitCode, 1) << c.path;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "q7faalert: error 75: Cannot write metrics file " + c.path + c.why + "\n");
  }
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir_ + "/folder"));
}

// [metrics] file names the file per account and year, so that the unit
// needs no --metrics of its own. Every run that read its request writes it,
// also one that the host stops before it begins (exit 1: a settings typo, a
// library that does not load); the failed runs in a row start again at a
// success.
TEST_F(MetricsFileTest, EveryRunThatReadItsRequestWritesTheSettingsFile) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  AddExpiringAsset(1, "C1", "Desk");
  const std::string fine = "[resources]\ndir = \"" + std::string(Q7_SOURCE_DIR) + "/resources\"\n" +
                           "[metrics]\nfile = \"" + dir_ + "/q7faalert-{account}-{year}.prom\"\n";
  RequestParts broken, withMail;
  broken.connString = "Provider=SQLite;Data Source=" + dir_ + "/nowhere;";
  withMail.notify = "mail=\"checked\" sms=\"\" infocenter=\"checked\"";
  struct Step {
    const char* what;
    std::string settings, request;
    int exitCode;
    const char* failedInARow;
  } steps[] = {
      {"a settings typo", fine + "[delivery]\nonce_per_periode = true\n", Request({}), 1, "1"},
      {"a library that does not load", fine + "[mail]\nlibrary = \"" + dir_ + "/missing.so\"\n",
       Request(withMail), 1, "2"},
      {"an error result", fine, Request(broken), 0, "3"},
      {"a run that tells", fine, Request({}), 0, "0"},
      {"a settings typo after it", fine + "[delivery]\nonce_per_periode = true\n", Request({}), 1, "1"},
  };
  const std::string file = dir_ + "/q7faalert-001-2026.prom";
  std::string success;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::ofstream(dir_ + "/request.xml") << step.request;
    std::ofstream(dir_ + "/settings.toml") << step.settings;
    const HostOutcome o = RunHost(dir_, "alert request.xml --config settings.toml");
    EXPECT_EQ(o.exitCode, step.exitCode) << o.err;
    const std::string text = FileText(file);
    const std::string labels = "{account=\"001\",year=\"2026\"}";
    EXPECT_EQ(SampleValue(text, "q7faalert_consecutive_failed_runs" + labels), step.failedInARow) << text;
    const std::string lastRun = SampleValue(text, TimeSeries("last_run"));
    if (std::string(step.failedInARow) == "0") {
      success = lastRun;
    } else {
      EXPECT_EQ(SampleValue(text, TimeSeries("last_failure")), lastRun) << text;
    }
    EXPECT_EQ(SampleValue(text, TimeSeries("last_success")), success) << text;
    const HostOutcome check = Promtool(dir_, "check metrics", text);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err << text;
  }
  EXPECT_NE(success, "");
  // A request's account names no other folder: its bytes become a file name part.
  RequestParts climbing;
  climbing.account = "../x";
  std::ofstream(dir_ + "/request.xml") << Request(climbing);
  std::ofstream(dir_ + "/settings.toml") << fine;
  EXPECT_EQ(RunHost(dir_, "alert request.xml --config settings.toml").exitCode, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ + "/q7faalert-%2E%2E%2Fx-2026.prom"));
}

// The alert rules that docs/installing.md shows for the daily timer:
// promtool accepts them; one fires for an account and year whose last
// success is more than 36 hours old, not before, the other from the second
// failed run in a row.
TEST(MetricsAlertRule, TheDocumentedRulesFireAfterThirtySixHoursAndTheSecondFailureInARow) {
  const std::string docs = FileText(std::string(Q7_SOURCE_DIR) + "/docs/installing.md");
  const std::string opening = "```yaml\n";
  const size_t start = docs.find(opening);
  ASSERT_NE(start, std::string::npos) << "no yaml block in docs/installing.md";
  const size_t end = docs.find("```", start + opening.size());
  const std::string rules = docs.substr(start + opening.size(), end - start - opening.size());
  char pattern[] = "/tmp/q7rules-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::ofstream(dir + "/rules.yml") << rules;
  const std::string labels = "{account=\"001\",year=\"2026\"}";
  // A success at 0 s, then a run every hour that fails; the failures in a
  // row one a day (0, 1, 2, ...).
  std::ofstream(dir + "/rules_test.yml")
      << "rule_files: [rules.yml]\n"
         "evaluation_interval: 1m\n"
         "tests:\n"
         "  - interval: 1h\n"
         "    input_series:\n"
         "      - series: 'q7faalert_last_success_timestamp_seconds" << labels << "'\n"
         "        values: '0x48'\n"
         "      - series: 'q7faalert_last_run_timestamp_seconds" << labels << "'\n"
         "        values: '0+3600x48'\n"
         "    alert_rule_test:\n"
         "      - eval_time: 35h\n"
         "        alertname: Q7faalertNoSuccessfulRun\n"
         "        exp_alerts: []\n"
         "      - eval_time: 37h\n"
         "        alertname: Q7faalertNoSuccessfulRun\n"
         "        exp_alerts:\n"
         "          - exp_labels: {severity: warning, account: '001', year: '2026'}\n"
         "            exp_annotations:\n"
         "              summary: No successful q7faalert run for account 001, year 2026 in 36 hours\n"
         "  - interval: 1d\n"
         "    input_series:\n"
         "      - series: 'q7faalert_consecutive_failed_runs" << labels << "'\n"
         "        values: '0+1x3'\n"
         "    alert_rule_test:\n"
         "      - eval_time: 1d\n"
         "        alertname: Q7faalertRunsFailing\n"
         "        exp_alerts: []\n"
         "      - eval_time: 2d\n"
         "        alertname: Q7faalertRunsFailing\n"
         "        exp_alerts:\n"
         "          - exp_labels: {severity: warning, account: '001', year: '2026'}\n"
         "            exp_annotations:\n"
         "              summary: The last 2 q7faalert runs of account 001, year 2026 failed\n";
  const HostOutcome check = Promtool(dir, "check rules rules.yml");
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err << rules;
  const HostOutcome test = Promtool(dir, "test rules rules_test.yml");
  EXPECT_EQ(test.exitCode, 0) << test.out << test.err << rules;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace q7::test
