#pragma once
// Folder paths read step by step, without asking the file system, so that a
// request's outbox folder can be compared with the listed ones.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q7::sms {

// The steps of `path` from the root: a relative path is taken from the current
// folder; empty and "." steps are dropped. Empty for a path with a ".." step
// (which could climb out of wherever it seems to lead), a NUL byte, or when the
// current folder cannot be read.
std::optional<std::vector<std::string>> FolderSteps(std::string_view path);

// "/" followed by `steps` joined with "/".
std::string JoinSteps(const std::vector<std::string>& steps);

}  // namespace q7::sms
