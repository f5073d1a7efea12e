#pragma once
// The run's three log strings as one JSON object, for `alert --logs FILE`.
#include <ext/stdio_filebuf.h>

#include <memory>
#include <ostream>
#include <string>

#include "component/cls_get_datas.h"

namespace q7 {

// Writes the logs as one JSON object to `out`, each string escaped as it goes
// out: at a million messages the strings are tens of MiB, and no second copy
// of them is made.
void WriteRunLogsJson(std::ostream& out, const RunLogs& logs);

// The logs file of one run. It is opened before the run, so that a path that
// cannot be written stops the host before anything is sent; the JSON goes to
// a temporary file beside it and is renamed into place, so that a reader never
// sees half of it. The temporary file is made new, under a random name, so
// that nothing planted beside PATH (a file, a symbolic link) is written to.
class RunLogsFile {
 public:
  // Creates PATH.RANDOM.tmp (O_CREAT|O_EXCL|O_NOFOLLOW) for writing. Throws
  // Error naming the file when PATH is a folder or the temporary file cannot
  // be created.
  explicit RunLogsFile(std::string path);
  // Removes the temporary file when Write did not run to its end.
  ~RunLogsFile();
  RunLogsFile(const RunLogsFile&) = delete;
  RunLogsFile& operator=(const RunLogsFile&) = delete;

  // Writes the JSON and renames it into place. Throws Error naming the file.
  void Write(const RunLogs& logs);

 private:
  std::string path_;
  std::string temporary_;
  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer_;  // owns the descriptor
  std::ostream out_{nullptr};
  bool written_ = false;
};

}  // namespace q7
