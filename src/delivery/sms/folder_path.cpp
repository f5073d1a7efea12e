/*
 * Splits paths into steps as text alone, putting the current folder's steps before those of a
 * relative path; an empty path thus means the current folder.
 */
#include "delivery/sms/folder_path.h"

#include <unistd.h>

#include <climits>

namespace q7::sms {
namespace {

bool AddSteps(std::string_view path, std::vector<std::string>& steps) {
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    // Without a slash the whole rest was the last step; npos + 1 would wrap to 0 and the loop
    // would never end.
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (step.empty() || step == ".") continue;
    if (step == "..") return false;
    steps.emplace_back(step);
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> FolderSteps(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> steps;
  if (!path.starts_with('/')) {
    char current[PATH_MAX];
    if (getcwd(current, sizeof current) == nullptr || !AddSteps(current, steps)) {
      return std::nullopt;
    }
  }
  if (!AddSteps(path, steps)) return std::nullopt;
  return steps;
}

std::string JoinSteps(const std::vector<std::string>& steps) {
  // The root has no steps, and the loop would give "".
  if (steps.empty()) return "/";
  std::string path;
  for (const std::string& step : steps) path += "/" + step;
  return path;
}

}  // namespace q7::sms
