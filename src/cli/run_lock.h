#pragma once
// One run per account and year at a time. Two runs of the same account and
// year purge each other's message-centre rows and send every notice twice, so
// the host takes an exclusive lock for the pair before the run's first side
// effect and holds it until the process ends. Runs of other accounts or years
// take other locks and go on at once.
//
// The lock is flock(2) on DIR/ZKSystem.run-ACCOUNT-YEAR.lock beside the
// system database ZKSystem.db, of the SQLite provider's Data Source or of
// the file that an MSDASQL data source of the SQLite driver opens: the kernel
// drops it when the holder ends in any way, so a killed run never leaves a
// stale lock. The holder writes its pid into the file for the run that waits.
// Nothing is made in a folder without ZKSystem.db, and a file of the lock's
// name that is not a lock file (a plain file of at most a pid) is left as it
// is. A run as root makes the file with the owner of ZKSystem.db, so that the
// service's runs (as that owner) open it later. Requests on SQL Server are
// not locked here.
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings.h"

namespace q7 {

class RunLock {
 public:
  RunLock(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
  ~RunLock();
  RunLock(RunLock&& other) noexcept;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  RunLock& operator=(RunLock&&) = delete;

  const std::string& path() const { return path_; }

 private:
  int descriptor_;
  std::string path_;
};

// The lock file of `account` and `year` in the folder `dir`; bytes outside
// [A-Za-z0-9_-] are written as %XX so that no request text can name another
// file.
std::string RunLockPath(const std::string& dir, std::string_view account, std::string_view year);

// Takes the lock for the request's account and year when its ConnString
// reaches a system database of SQLite, waiting up to [database]
// busy_timeout_ms for a run that holds it. nullopt when there is nothing to
// lock (another provider, a folder without ZKSystem.db, a request that will
// not get as far as a database) or when the lock file cannot be made for any
// reason (a note on stderr says so). Throws Error 70 naming the lock file and
// the pid of the run that holds it when the wait ends first, Error 75 naming
// the file and its owner when it exists but cannot be opened (running
// unlocked beside the runs that can would send twice), and Error 75 when the
// lock cannot be made and [delivery] once_per_period is on.
std::optional<RunLock> LockRun(const Settings& settings, std::string_view request);

}  // namespace q7
