#pragma once
// A file that is replaced whole or not at all: what is written goes to a
// temporary file beside it, which Commit makes durable and renames into
// place, so that a reader (a person, a collector) never sees half of it.
#include <ext/stdio_filebuf.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace q7 {

class ReplacedFile {
 public:
  // Creates PATH.RANDOM.tmp (O_CREAT|O_EXCL|O_NOFOLLOW): nothing planted
  // beside PATH (a file, a symbolic link) is written to. Its permissions are
  // 0666 less the umask, or exactly `fixedMode` for a file that another
  // user's program is there to read. `what` names the file in errors ("logs
  // file"). Throws Error (kFileAccess) naming the file when PATH is a folder
  // or the temporary file cannot be created.
  ReplacedFile(std::string path, std::string what, std::optional<unsigned> fixedMode = std::nullopt);
  // Removes the temporary file unless Commit ran to its end.
  ~ReplacedFile();
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  const std::string& path() const { return path_; }
  std::ostream& out() { return out_; }

  // Flushes and syncs the temporary file, renames it to PATH and syncs the
  // folder. Throws Error (kFileAccess) naming the file; PATH is then as it
  // was before.
  void Commit();

 private:
  [[noreturn]] void CannotWrite(const std::string& why) const;

  std::string path_;
  std::string what_;
  std::string temporary_;
  int descriptor_ = -1;
  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer_;
  std::ostream out_{nullptr};
  bool committed_ = false;
};

}  // namespace q7
