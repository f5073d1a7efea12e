#pragma once
// The run's three log strings as one JSON object, for `alert --logs FILE`.
#include <string>

#include "component/cls_get_datas.h"

namespace q7 {

std::string RunLogsJson(const RunLogs& logs);
// Writes the JSON to `path` through a temporary file and a rename, so that a
// reader never sees half of it. Throws Error naming the file.
void WriteRunLogs(const std::string& path, const RunLogs& logs);

}  // namespace q7
