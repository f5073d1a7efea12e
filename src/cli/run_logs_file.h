#pragma once
// The run's three log strings as one JSON object, for `alert --logs FILE`.
#include <ostream>
#include <string>

#include "component/cls_get_datas.h"
#include "cli/replaced_file.h"

namespace q7 {

// Writes the logs as one JSON object to `out`, each string escaped as it goes
// out: at a million messages the strings are tens of MiB, and no second copy
// of them is made.
void WriteRunLogsJson(std::ostream& out, const RunLogs& logs);

// The logs file of one run. It is opened before the run, so that a path that
// cannot be written stops the host before anything is sent; the JSON goes to
// a new temporary file beside it and is renamed into place (ReplacedFile).
class RunLogsFile {
 public:
  // Throws Error naming the file when PATH is a folder or its temporary file
  // cannot be created.
  explicit RunLogsFile(std::string path) : file_(std::move(path), "logs file") {}

  // Writes the JSON and renames it into place. Throws Error naming the file.
  void Write(const RunLogs& logs);

 private:
  ReplacedFile file_;
};

}  // namespace q7
