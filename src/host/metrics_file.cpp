#include "host/metrics_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace q7 {
namespace {

// A metrics file of many accounts is a few KiB; anything near this is not
// one of ours, and is not read into memory whole.
constexpr size_t kMostKeptBytes = 1 << 20;

// The text of the metrics file at `path`; "" for a file that is missing, a
// symbolic link, not a plain file or unreadable: its times are then lost, never the run.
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
  return text.size() < kMostKeptBytes ? text : std::string();
}

}  // namespace

void MetricsFile::Write(const RunMetrics& run) {
  const MetricsTimes times = WithRun(ReadMetricsTimes(ReadKept(file_.path())), run);
  WriteRunMetrics(file_.out(), run, times);
  file_.Commit();
}

}  // namespace q7
