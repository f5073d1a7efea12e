#pragma once
// Where a request's `file:` outbox may be: at or below a folder that the
// settings list, reached without following a symbolic link.
#include <string>
#include <string_view>
#include <vector>

namespace q7::sms {

enum class FolderOutcome {
  kOpened,   // `descriptor` is the folder, open for the caller to close
  kRefused,  // not at or within bounds below a listed folder, or reached by a symbolic link
  kFailed,   // it is allowed but cannot be opened or made
};

struct OpenedFolder {
  FolderOutcome outcome = FolderOutcome::kFailed;
  int descriptor = -1;
  std::string reason;  // kRefused, kFailed: why, for the operator
};

// Opens the outbox folder `folder` that a request names. It must lie at or
// below one of `listed`, compared step by step after the paths are read (a
// ".." step is refused outright) with each listed folder as written and as the
// file system resolves it. Below the listed folder each step is opened
// relative to the one before without following a symbolic link, and created
// (owner-only) when missing; nothing is created at or above a listed folder,
// which must exist. A folder more than 8 steps below the listed one, or with a
// path of PATH_MAX or more, is refused before anything is made.
OpenedFolder OpenListedFolder(std::string_view folder, const std::vector<std::string>& listed);

// The first check of OpenListedFolder alone, which touches nothing below the
// listed folders: why `folder` is refused, or empty when it has no ".." step,
// lies at or below one of `listed`, at most 8 steps below it, and its path
// (as written and as opened) is shorter than PATH_MAX.
std::string ListedFolderRefusal(std::string_view folder, const std::vector<std::string>& listed);

}  // namespace q7::sms
