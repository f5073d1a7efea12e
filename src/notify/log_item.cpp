/*
 * Builds log items, both functions through the one append.
 */
#include "notify/log_item.h"

namespace q7 {

std::string FormatLogItem(const std::string& name, const std::string& key) {
  std::string item;
  AppendLogItem(item, name, key);
  return item;
}

void AppendLogItem(std::string& log, const std::string& name, const std::string& key) {
  // Key K1 and name Ann give {resid:K1}Ann and two spaces, nothing escaped.
  log.append("{resid:").append(key).append("}").append(name).append("  ");
}

}  // namespace q7
