#include "cli/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/error.h"

namespace q7 {

namespace {
// What the last failed call says, as the tail of the message.
std::string Why() { return errno != 0 ? std::string(": ") + std::strerror(errno) : std::string(); }

std::string RandomName() {
  std::random_device random;
  std::string name;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    name += part;
  }
  return name;
}

// A file beside `path` that this call alone made; -1 with errno set.
int CreateTemporary(const std::string& path, unsigned mode, std::string& temporary) {
  constexpr int kAttempts = 8;
  int descriptor = -1;
  for (int attempt = 0; attempt < kAttempts && descriptor < 0; ++attempt) {
    temporary = path + "." + RandomName() + ".tmp";
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor < 0 && errno != EEXIST) break;
  }
  return descriptor;
}

// Makes the rename in the folder of `path` durable, as far as the folder can
// be opened for it: the file itself is in place and synced already, so a
// folder that cannot be synced is no reason to call the write failed.
void SyncFolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  const int folder = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  fsync(folder);
  close(folder);
}
}  // namespace

ReplacedFile::ReplacedFile(std::string path, std::string what, std::optional<unsigned> fixedMode)
    : path_(std::move(path)), what_(std::move(what)) {
  std::error_code ec;
  if (std::filesystem::is_directory(path_, ec)) CannotWrite(": it is a folder");
  errno = 0;
  descriptor_ = CreateTemporary(path_, fixedMode.value_or(0666), temporary_);
  if (descriptor_ < 0) CannotWrite(Why());
  if (fixedMode && fchmod(descriptor_, *fixedMode) != 0) {
    const std::string why = Why();
    close(descriptor_);
    std::remove(temporary_.c_str());
    CannotWrite(why);
  }
  buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(descriptor_,
                                                             std::ios::out | std::ios::binary);
  out_.rdbuf(buffer_.get());
}

ReplacedFile::~ReplacedFile() {
  if (committed_) return;
  buffer_->close();
  std::remove(temporary_.c_str());
}

void ReplacedFile::CannotWrite(const std::string& why) const {
  throw Error(errnum::kFileAccess, "Cannot write " + what_ + " " + path_ + why);
}

void ReplacedFile::Commit() {
  errno = 0;
  out_.flush();
  if (!out_) CannotWrite(Why());
  if (fsync(descriptor_) != 0) CannotWrite(Why());
  if (buffer_->close() == nullptr) CannotWrite(Why());
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) CannotWrite(Why());
  committed_ = true;
  SyncFolderOf(path_);
}

}  // namespace q7
