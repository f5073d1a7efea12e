#include "delivery/sms/listed_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "delivery/sms/folder_path.h"

namespace q7::sms {
namespace {

constexpr mode_t kFolderMode = 0700;
// A request's path would otherwise make as many folders as it has steps
// (100,000 from a 200 KB text); an outbox needs a few.
constexpr size_t kMostStepsBelowListed = 8;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

struct ListedMatch {
  std::string path;  // the listed folder, to open
  size_t depth = 0;  // how many steps of the request's folder it covers
};

bool StartsWith(const std::vector<std::string>& steps, const std::vector<std::string>& prefix) {
  return prefix.size() <= steps.size() &&
         std::equal(prefix.begin(), prefix.end(), steps.begin());
}

std::optional<ListedMatch> FindListed(const std::vector<std::string>& steps,
                                      const std::vector<std::string>& listed) {
  for (const std::string& entry : listed) {
    auto written = FolderSteps(entry);
    if (written && StartsWith(steps, *written)) return ListedMatch{JoinSteps(*written), written->size()};
    char resolved[PATH_MAX];
    if (realpath(entry.c_str(), resolved) == nullptr) continue;
    auto real = FolderSteps(resolved);
    if (real && StartsWith(steps, *real)) return ListedMatch{resolved, real->size()};
  }
  return std::nullopt;
}

bool IsSymbolicLink(int parent, const std::string& step) {
  struct stat status {};
  return fstatat(parent, step.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(status.st_mode);
}

// The folder `step` below `parent`, made when missing; -1 with errno set.
int OpenStep(int parent, const std::string& step) {
  int descriptor = openat(parent, step.c_str(), kFolderFlags | O_NOFOLLOW);
  if (descriptor >= 0 || errno != ENOENT) return descriptor;
  if (mkdirat(parent, step.c_str(), kFolderMode) != 0 && errno != EEXIST) return -1;
  return openat(parent, step.c_str(), kFolderFlags | O_NOFOLLOW);
}

std::string StepsUpTo(const std::vector<std::string>& steps, size_t count) {
  return JoinSteps(std::vector<std::string>(steps.begin(), steps.begin() + count));
}

// The length of the path that is opened: the listed folder as found, then the
// request's steps below it.
size_t OpenedPathLength(const std::vector<std::string>& steps, const ListedMatch& match) {
  size_t length = match.path.size();
  for (size_t i = match.depth; i < steps.size(); ++i) length += 1 + steps[i].size();
  return length;
}

// Why `steps` may not be opened, or empty when they lie within bounds below a
// listed folder.
std::string Refusal(const std::optional<std::vector<std::string>>& steps,
                    const std::vector<std::string>& listed, std::optional<ListedMatch>& match) {
  if (!steps) return "a \"..\" step is not allowed";
  match = FindListed(*steps, listed);
  if (!match) return "not at or below a folder of [sms] outbox_dirs";
  if (steps->size() - match->depth > kMostStepsBelowListed) {
    return "more than " + std::to_string(kMostStepsBelowListed) +
           " folders below a folder of [sms] outbox_dirs";
  }
  if (std::max(JoinSteps(*steps).size(), OpenedPathLength(*steps, *match)) >= PATH_MAX) {
    return "the path is not shorter than PATH_MAX";
  }
  return "";
}

}  // namespace

std::string ListedFolderRefusal(std::string_view folder, const std::vector<std::string>& listed) {
  std::optional<ListedMatch> match;
  return Refusal(FolderSteps(folder), listed, match);
}

OpenedFolder OpenListedFolder(std::string_view folder, const std::vector<std::string>& listed) {
  auto steps = FolderSteps(folder);
  std::optional<ListedMatch> match;
  std::string refusal = Refusal(steps, listed, match);
  if (!refusal.empty()) return {FolderOutcome::kRefused, -1, std::move(refusal)};
  int descriptor = open(match->path.c_str(), kFolderFlags);
  if (descriptor < 0) return {FolderOutcome::kFailed, -1, match->path + ": " + std::strerror(errno)};
  for (size_t i = match->depth; i < steps->size(); ++i) {
    const std::string& step = (*steps)[i];
    int next = OpenStep(descriptor, step);
    int error = errno;
    bool link = next < 0 && (error == ELOOP || (error == ENOTDIR && IsSymbolicLink(descriptor, step)));
    close(descriptor);
    if (link) {
      return {FolderOutcome::kRefused, -1, StepsUpTo(*steps, i + 1) + " is a symbolic link"};
    }
    if (next < 0) {
      return {FolderOutcome::kFailed, -1, StepsUpTo(*steps, i + 1) + ": " + std::strerror(error)};
    }
    descriptor = next;
  }
  return {FolderOutcome::kOpened, descriptor, ""};
}

}  // namespace q7::sms
