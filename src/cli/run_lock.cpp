#include "cli/run_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>
#include <utility>

#include "component/request_names.h"
#include "cli/database_files.h"
#include "cli/file_name_part.h"
#include "platform/conversions.h"
#include "platform/database/connection_string.h"
#include "platform/database/odbc_connection_text.h"
#include "platform/database/providers.h"
#include "platform/error.h"
#include "platform/terminal_text.h"
#include "platform/xml/xml_document.h"

namespace q7 {
namespace {

constexpr auto kRetryEvery = std::chrono::milliseconds(20);

struct LockTarget {
  std::string dir, account, year;
};

// The folder of the system database that the connection text reaches: the
// SQLite provider's Data Source, or the folder of the file that an MSDASQL
// data source of the SQLite driver opens. "" for any other text.
std::string DatabaseFolder(const std::string& connString) {
  ConnectionProperties properties;
  try {
    properties = ParseConnectionString(connString);
  } catch (const Error&) {
    return "";  // the run reports the text
  }
  const auto provider = properties.find("provider");
  if (provider == properties.end()) return "";
  if (ProviderKindOf(provider->second) == ProviderKind::kSqlite) {
    const auto source = properties.find("data source");
    return source == properties.end() ? "" : source->second;
  }
  const std::string file = SqliteFileOfOdbcText(properties);
  return file.empty() ? "" : std::filesystem::path(file).parent_path().string();
}

// The folder of the embedded databases and the account and year, as the run
// will read them; nullopt when the run will reach no system database there:
// a request refused before set-up, another provider, or a folder without
// ZKSystem.db, where nothing is made.
std::optional<LockTarget> TargetOf(const Settings& settings, std::string_view request) {
  XmlDocument dom(settings.xml.max_text_bytes);
  if (!dom.LoadXml(request) || !UnusableRequestName(dom).empty()) return std::nullopt;
  const auto root = dom.DocumentElement();
  const Variant account = NodeAttribute(root, "account"), year = NodeAttribute(root, "year"),
                connString = NodeAttribute(root, "ConnString");
  if (account.IsNull() || year.IsNull() || connString.IsNull()) return std::nullopt;
  const std::string dir = DatabaseFolder(ToText(connString));
  std::error_code ec;
  if (dir.empty() || !std::filesystem::is_regular_file(SystemDatabasePath(dir), ec)) return std::nullopt;
  return LockTarget{dir, ToText(account), ToText(year)};
}

std::string HolderOf(int descriptor) {
  char text[32] = {};
  const ssize_t n = pread(descriptor, text, sizeof text - 1, 0);
  std::string pid(text, n > 0 ? static_cast<size_t>(n) : 0);
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  return pid.empty() ? "a run that has not yet written its pid" : "pid " + pid;
}

void WriteHolder(int descriptor) {
  const std::string pid = std::to_string(getpid()) + "\n";
  // Only a note for the run that waits: a file that cannot take it changes
  // nothing about the lock.
  if (ftruncate(descriptor, 0) == 0) {
    [[maybe_unused]] const ssize_t written = pwrite(descriptor, pid.data(), pid.size(), 0);
  }
}

constexpr int kNotALockFile = -2;
// A lock file that exists but that this process may not open (errno set).
constexpr int kNotOpened = -3;
// A lock file holds a pid and a line feed, or nothing yet.
constexpr off_t kMostLockFileBytes = 32;

// Whether the open file looks as a run leaves its lock file: a plain file of
// at most a pid.
bool IsLockFile(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMostLockFileBytes) {
    return false;
  }
  char text[kMostLockFileBytes] = {};
  const ssize_t n = pread(descriptor, text, sizeof text, 0);
  if (n < 0) return false;
  for (ssize_t i = 0; i < n; ++i) {
    if ((text[i] < '0' || text[i] > '9') && text[i] != '\n') return false;
  }
  return true;
}

// "user NAME", or "uid N" for a uid without a name.
std::string UserName(uid_t uid) {
  const struct passwd* entry = getpwuid(uid);
  return entry ? "user " + std::string(entry->pw_name) : "uid " + std::to_string(uid);
}

// A lock file that a run as root makes belongs to the owner of the system
// database, like the database's own -wal and -shm files, so that the
// service's runs (as that owner) can open it afterwards.
void GiveToDatabaseOwner(int descriptor, const std::string& dir) {
  struct stat database {};
  if (geteuid() != 0 || stat(SystemDatabasePath(dir).c_str(), &database) != 0) return;
  // Should it fail, the next run as the owner says whose the file is.
  [[maybe_unused]] const int given = fchown(descriptor, database.st_uid, database.st_gid);
}

// The lock file at `path` in `dir`, made when missing and never truncated
// unless a run left it: a descriptor, -1 with errno set when it cannot be
// made, kNotOpened (errno set) for one that exists but cannot be opened, or
// kNotALockFile for a file of that name that is something else. flock needs
// no write access, so a lock file that exists serves a read-only folder too.
int OpenLockFile(const std::string& path, const std::string& dir) {
  int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  const bool made = descriptor >= 0;
  if (made) GiveToDatabaseOwner(descriptor, dir);
  if (!made && (errno == EEXIST || errno == EROFS || errno == EACCES)) {
    const int refused = errno;
    descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0 && (errno == EROFS || errno == EACCES)) {
      descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    // Not there to be opened either: why it could not be made.
    if (descriptor < 0 && errno == ENOENT) errno = refused;
    if (descriptor < 0 && errno != refused && refused == EEXIST) return kNotOpened;
  }
  if (descriptor >= 0 && !made && !IsLockFile(descriptor)) {
    close(descriptor);
    return kNotALockFile;
  }
  return descriptor;
}

// Waits up to `timeout` for the lock; false when the wait ended first.
bool Acquire(int descriptor, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kRetryEvery);
  }
  return true;
}

}  // namespace

RunLock::~RunLock() {
  if (descriptor_ >= 0) close(descriptor_);
}

RunLock::RunLock(RunLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

std::string RunLockPath(const std::string& dir, std::string_view account, std::string_view year) {
  return dir + "/ZKSystem.run-" + FileNamePart(account) + "-" + FileNamePart(year) + ".lock";
}

std::optional<RunLock> LockRun(const Settings& settings, std::string_view request) {
  const std::optional<LockTarget> target = TargetOf(settings, request);
  if (!target) return std::nullopt;
  const std::string path = RunLockPath(target->dir, target->account, target->year);
  const int descriptor = OpenLockFile(path, target->dir);
  if (descriptor == kNotOpened) {
    // Running unlocked beside the runs that can open it would send twice.
    const std::string why = std::strerror(errno);
    struct stat status {};
    const std::string owner = lstat(path.c_str(), &status) == 0 ? UserName(status.st_uid) : "an unknown user";
    throw Error(errnum::kFileAccess, "the run lock " + path + " cannot be opened (" + why + "): it belongs to " +
                                         owner + ", this run is " + UserName(geteuid()) +
                                         "; give it to the owner of ZKSystem.db or remove it while no run is on");
  }
  if (descriptor < 0) {
    const std::string why = descriptor == kNotALockFile ? "it is not a lock file" : std::strerror(errno);
    std::cerr << TerminalText("q7faalert: the run lock " + path + " cannot be made (" + why +
                              "); this run is not kept apart from others of account " +
                              target->account + " year " + target->year)
              << "\n";
    // With the ledger on, a second run at once would send what the first
    // has not yet noted.
    if (settings.delivery.once_per_period) {
      throw Error(errnum::kFileAccess, "the run lock " + path + " cannot be made (" + why +
                                           "); with [delivery] once_per_period no run goes on unlocked");
    }
    return std::nullopt;
  }
  RunLock lock(descriptor, path);
  if (!Acquire(descriptor, std::chrono::milliseconds(settings.database.busy_timeout_ms))) {
    throw Error(errnum::kRunLocked, "Another run of account " + target->account + " year " +
                                        target->year + " holds " + path + " (" +
                                        HolderOf(descriptor) + "); try again when it has ended");
  }
  WriteHolder(descriptor);
  return lock;
}

}  // namespace q7
