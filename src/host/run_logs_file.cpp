#include "host/run_logs_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/json_string_stream.h"
#include "platform/error.h"

namespace q7 {

namespace {
[[noreturn]] void CannotWrite(const std::string& path, const std::string& why) {
  throw Error(errnum::kFileAccess, "Cannot write logs file " + path + why);
}
// What the last failed call says, as the tail of the message.
std::string Why() { return errno != 0 ? std::string(": ") + std::strerror(errno) : std::string(); }
}  // namespace

void WriteRunLogsJson(std::ostream& out, const RunLogs& logs) {
  out << "{\"SmsString\":";
  WriteJsonString(out, logs.SmsString);
  out << ",\"MailString\":";
  WriteJsonString(out, logs.MailString);
  out << ",\"sInfoString\":";
  WriteJsonString(out, logs.sInfoString);
  out << "}";
}

RunLogsFile::RunLogsFile(std::string path) : path_(std::move(path)), temporary_(path_ + ".tmp") {
  std::error_code ec;
  if (std::filesystem::is_directory(path_, ec)) CannotWrite(path_, ": it is a folder");
  out_.open(temporary_, std::ios::binary | std::ios::trunc);
  if (!out_) CannotWrite(path_, "");
}

RunLogsFile::~RunLogsFile() {
  if (written_) return;
  out_.close();
  std::remove(temporary_.c_str());
}

void RunLogsFile::Write(const RunLogs& logs) {
  errno = 0;
  WriteRunLogsJson(out_, logs);
  out_ << "\n";
  out_.close();
  if (!out_) CannotWrite(path_, Why());
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) CannotWrite(path_, Why());
  written_ = true;
}

}  // namespace q7
