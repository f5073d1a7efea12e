#include "delivery/mail/maildir_transport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "delivery/mail/mail_error_numbers.h"
#include "delivery/mail/stale_staged_files.h"
#include "delivery/mail/unique_names.h"
#include "platform/error.h"

namespace q7 {
namespace {

// Mail is private to the account that runs the alert.
constexpr mode_t kMessageMode = 0600;
constexpr auto kFolderPermissions = std::filesystem::perms::owner_all;

void MakeFolder(const std::filesystem::path& folder) {
  std::error_code failure;
  if (std::filesystem::create_directories(folder, failure)) {
    std::filesystem::permissions(folder, kFolderPermissions, failure);
    failure.clear();
  }
  if (failure || !std::filesystem::is_directory(folder, failure)) {
    throw Error(mailerr::kPathNotFound, "The mail folder " + folder.string() + " cannot be made");
  }
}

Error WriteFailure(const std::string& step, const std::string& path, int error_number) {
  const bool full = error_number == ENOSPC || error_number == EDQUOT;
  return Error(full ? mailerr::kDiskFull : mailerr::kDeviceIo,
               step + " " + path + ": " + std::strerror(error_number));
}

void WriteAll(int fd, const std::string& data, const std::string& path) {
  std::size_t written = 0;
  while (written < data.size()) {
    ssize_t n = write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw WriteFailure("Cannot write", path, errno);
    written += static_cast<std::size_t>(n);
  }
}

// Creates `path` (never an existing file), writes `data` and syncs it.
void WriteSyncedFile(const std::string& path, const std::string& data) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kMessageMode);
  if (fd < 0) throw WriteFailure("Cannot create", path, errno);
  try {
    WriteAll(fd, data, path);
    if (fsync(fd) != 0) throw WriteFailure("Cannot sync", path, errno);
  } catch (...) {
    close(fd);
    throw;
  }
  if (close(fd) != 0) throw WriteFailure("Cannot close", path, errno);
}

// The rename is only durable once the folder holding it is synced. The message
// is already whole and visible in new/ by then, so a failing sync is no reason
// to report it as not sent.
void SyncFolderIfPossible(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

MaildirTransport::MaildirTransport(std::string dir) : dir_(std::move(dir)) {
  if (dir_.empty()) throw Error(mailerr::kInvalidSetting, "No mail folder is set");
  for (const char* sub : {"", "tmp", "new", "cur"}) MakeFolder(std::filesystem::path(dir_) / sub);
  RemoveStaleStagedFiles(dir_ + "/tmp");
}

Delivery MaildirTransport::Deliver(const std::string&, const std::string&, const std::string& message) {
  std::string name = NewMaildirName(++deliveries_);
  std::string staged = dir_ + "/tmp/" + name;
  std::string delivered = dir_ + "/new/" + name;
  try {
    WriteSyncedFile(staged, message);
    if (rename(staged.c_str(), delivered.c_str()) != 0) throw WriteFailure("Cannot move", staged, errno);
  } catch (const Error& failure) {
    unlink(staged.c_str());
    // A full disk is the outbox's state, not the message's fault: like a
    // server that is down, it passes once there is room again.
    if (failure.number() == mailerr::kDiskFull) return {SendOutcome::kUnreachable, failure.description()};
    throw;
  } catch (...) {
    unlink(staged.c_str());
    throw;
  }
  SyncFolderIfPossible(dir_ + "/new");
  return {SendOutcome::kSent, ""};
}

}  // namespace q7
