/*
 * Sweeps one folder in a single pass, checking and unlinking entries relative to the opened
 * folder's descriptor, so a renamed path cannot redirect it.
 */
#include "delivery/mail/stale_staged_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace q7 {

void RemoveStaleStagedFiles(const std::string& tmp) {
  DIR* folder = opendir(tmp.c_str());
  if (folder == nullptr) return;
  const int descriptor = dirfd(folder);
  const std::time_t oldest_kept =
      std::time(nullptr) - std::chrono::duration_cast<std::chrono::seconds>(kStaleStagedAge).count();
  while (const dirent* entry = readdir(folder)) {
    struct stat file {};
    if (fstatat(descriptor, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(file.st_mode)) {
      continue;
    }
    // The later time decides: a file read 40 hours ago but written 10 hours ago stays.
    if (std::max(file.st_atime, file.st_mtime) < oldest_kept) unlinkat(descriptor, entry->d_name, 0);
  }
  closedir(folder);
}

}  // namespace q7
