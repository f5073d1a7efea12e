/*
 * Streams the three log strings of a run as one JSON object, ends it with a line feed and then
 * commits the file.
 */
#include "cli/run_logs_file.h"

#include "cli/json_string_stream.h"

namespace q7 {

void WriteRunLogsJson(std::ostream& out, const RunLogs& logs) {
  out << "{\"SmsString\":";
  WriteJsonString(out, logs.SmsString);
  out << ",\"MailString\":";
  WriteJsonString(out, logs.MailString);
  out << ",\"sInfoString\":";
  WriteJsonString(out, logs.sInfoString);
  out << "}";
}

void RunLogsFile::Write(const RunLogs& logs) {
  WriteRunLogsJson(file_.out(), logs);
  file_.out() << "\n";
  // Commit comes last, once the whole object is written.
  file_.Commit();
}

}  // namespace q7
