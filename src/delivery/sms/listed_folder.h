#pragma once
// Where a request's `file:` outbox may be: at or below a folder that the
// settings list, reached without following a symbolic link.
#include <string>
#include <string_view>
#include <vector>

namespace q7::sms {

enum class FolderOutcome {
  kOpened,   // `descriptor` is the folder, open for the caller to close
  kRefused,  // the folder is not at or below a listed one, or is reached by a symbolic link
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
// which must exist.
OpenedFolder OpenListedFolder(std::string_view folder, const std::vector<std::string>& listed);

// The first check of OpenListedFolder alone, which touches nothing below the
// listed folders: true when `folder` has no ".." step and lies at or below one
// of `listed`.
bool NamesListedFolder(std::string_view folder, const std::vector<std::string>& listed);

}  // namespace q7::sms
