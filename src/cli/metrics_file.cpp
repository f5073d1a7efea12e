#include "cli/metrics_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/file_name_part.h"

namespace q7 {
namespace {

// The file a run writes stays well below this (run_metrics.h bounds the
// accounts it keeps); of a larger one, older or not ours, the whole lines in
// its first MiB are read, so that no file wipes the times of every account.
constexpr size_t kMostKeptBytes = 1 << 20;

// The text of the metrics file at `path`, up to its last whole line within
// kMostKeptBytes; "" for a file that is missing, a symbolic link, not a plain
// file or unreadable: its times are then lost, never the run.
std::string ReadKept(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return "";
  struct stat status {};
  std::string text;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return text;
  }
  char buffer[16384];
  for (ssize_t got; text.size() < kMostKeptBytes && (got = read(descriptor, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(got));
  }
  close(descriptor);
  if (text.size() >= kMostKeptBytes) text.erase(text.rfind('\n', kMostKeptBytes) + 1);
  return text;
}

}  // namespace

std::string MetricsFilePath(std::string_view pattern, std::string_view account, std::string_view year) {
  std::string path;
  for (size_t at = 0; at < pattern.size();) {
    if (pattern.substr(at).starts_with("{account}")) {
      path += FileNamePart(account);
      at += 9;
    } else if (pattern.substr(at).starts_with("{year}")) {
      path += FileNamePart(year);
      at += 6;
    } else {
      path += pattern[at++];
    }
  }
  return path;
}

void MetricsFile::Write(const RunMetrics& run) {
  const MetricsTimes times = WithRun(ReadMetricsTimes(ReadKept(file_.path())), run);
  WriteRunMetrics(file_.out(), run, times);
  file_.Commit();
}

}  // namespace q7
