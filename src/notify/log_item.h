#pragma once
// A log item: "{resid:KEY}NAME" and two spaces. Whoever shows the log resolves
// the key; the system itself never looks it up.
#include <string>

namespace q7 {

std::string FormatLogItem(const std::string& name, const std::string& key);
// Appends the item to `log` in place (logs grow item by item, linearly).
void AppendLogItem(std::string& log, const std::string& name, const std::string& key);

}  // namespace q7
