#include "host/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>
#include <utility>

#include "platform/conversions.h"
#include "platform/database/connection_string.h"
#include "platform/database/providers.h"
#include "platform/error.h"
#include "platform/terminal_text.h"
#include "platform/xml/xml_document.h"

namespace q7 {
namespace {

constexpr auto kRetryEvery = std::chrono::milliseconds(20);

std::string FileNamePart(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string part;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-') {
      part += c;
    } else {
      part += '%';
      part += kHex[u >> 4];
      part += kHex[u & 15];
    }
  }
  return part;
}

struct LockTarget {
  std::string dir, account, year;
};

// The folder of the embedded databases and the account and year, as the run
// will read them; nullopt when the run will reach no embedded database.
std::optional<LockTarget> TargetOf(const Settings& settings, std::string_view request) {
  XmlDocument dom(settings.xml.max_text_bytes);
  if (!dom.LoadXml(request)) return std::nullopt;
  const auto root = dom.DocumentElement();
  const Variant account = NodeAttribute(root, "account"), year = NodeAttribute(root, "year"),
                connString = NodeAttribute(root, "ConnString");
  if (account.IsNull() || year.IsNull() || connString.IsNull()) return std::nullopt;
  ConnectionProperties properties;
  try {
    properties = ParseConnectionString(ToText(connString));
  } catch (const Error&) {
    return std::nullopt;  // the run reports the text
  }
  const auto provider = properties.find("provider");
  const auto source = properties.find("data source");
  if (provider == properties.end() || ProviderKindOf(provider->second) != ProviderKind::kSqlite ||
      source == properties.end() || source->second.empty()) {
    return std::nullopt;
  }
  return LockTarget{source->second, ToText(account), ToText(year)};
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
  int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // flock needs no write access: a lock file that exists serves a read-only
  // folder too.
  if (descriptor < 0 && (errno == EROFS || errno == EACCES)) {
    descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (descriptor < 0) {
    // No folder: the run fails at its databases, which set-up reports.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    // A folder that takes no file: the run goes on and says so.
    std::cerr << TerminalText("q7faalert: the run lock " + path + " cannot be made (" +
                              std::strerror(errno) + "); this run is not kept apart from others of account " +
                              target->account + " year " + target->year)
              << "\n";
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
