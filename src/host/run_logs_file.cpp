#include "host/run_logs_file.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/error.h"

namespace q7 {

std::string RunLogsJson(const RunLogs& logs) {
  nlohmann::ordered_json json;
  json["SmsString"] = logs.SmsString;
  json["MailString"] = logs.MailString;
  json["sInfoString"] = logs.sInfoString;
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void WriteRunLogs(const std::string& path, const RunLogs& logs) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << RunLogsJson(logs) << "\n";
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      throw Error(errnum::kFileAccess, "Cannot write logs file " + path);
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw Error(errnum::kFileAccess, "Cannot write logs file " + path);
  }
}

}  // namespace q7
