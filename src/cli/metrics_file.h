#pragma once
// The metrics file of one run (`alert --metrics FILE`, else [metrics] file),
// for node_exporter's textfile collector.
#include <string>
#include <string_view>

#include "cli/replaced_file.h"
#include "cli/run_metrics.h"

namespace q7 {

// Opened before the run, like the logs file, so that a path that cannot be
// written stops the host before anything is sent. Written after it through a
// temporary file beside FILE that is synced and renamed into place; the
// collector, which runs as another user, reads it: it is made 0644 whatever
// the umask, and holds no secret.
class MetricsFile {
 public:
  // Throws Error naming the file when PATH is a folder or its temporary file
  // cannot be created.
  explicit MetricsFile(std::string path) : file_(std::move(path), "metrics file", 0644) {}

  // Reads the times the file holds now (a file that is missing, not a plain
  // file or not ours holds none), lays the run's over them and replaces the
  // file. Throws Error naming the file; the file is then as it was.
  void Write(const RunMetrics& run);

 private:
  ReplacedFile file_;
};

// [metrics] file for a request's account and year: each {account} and
// {year} replaced by the value as a file name part (cli/file_name_part.h),
// so that no request names a file elsewhere.
std::string MetricsFilePath(std::string_view pattern, std::string_view account, std::string_view year);

}  // namespace q7
