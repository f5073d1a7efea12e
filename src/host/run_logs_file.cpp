/*
 * Puts a run's log strings into a JSON file that appears under its final name only once complete.
 * The constructor opens a randomly named temporary file, Write fills, closes and renames it, and
 * the destructor deletes it unless Write finished. Write serves one call per object, because it
 * closes the buffer.
 */
#include "host/run_logs_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "host/json_string_stream.h"
#include "platform/error.h"

namespace q7 {

namespace {
[[noreturn]] void CannotWrite(const std::string& path, const std::string& why) {
  throw Error(errnum::kFileAccess, "Cannot write logs file " + path + why);
}
// What the last failed call says, as the tail of the message.
std::string Why() { return errno != 0 ? std::string(": ") + std::strerror(errno) : std::string(); }

std::string RandomName() {
  std::random_device random;
  std::string name;
  for (int i = 0; i < 4; ++i) {
    // Eight hex digits and the terminating NUL; four such parts make a name of 32 characters.
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    name += part;
  }
  return name;
}

// A file beside `path` that this call alone made; -1 with errno set.
int CreateTemporary(const std::string& path, std::string& temporary) {
  constexpr int kAttempts = 8;
  int descriptor = -1;
  for (int attempt = 0; attempt < kAttempts && descriptor < 0; ++attempt) {
    temporary = path + "." + RandomName() + ".tmp";
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a name already taken is worth another draw. Other errors end the loop with errno kept
    // for the caller's message.
    if (descriptor < 0 && errno != EEXIST) break;
  }
  return descriptor;
}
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

RunLogsFile::RunLogsFile(std::string path) : path_(std::move(path)) {
  std::error_code ec;
  if (std::filesystem::is_directory(path_, ec)) CannotWrite(path_, ": it is a folder");
  const int descriptor = CreateTemporary(path_, temporary_);
  if (descriptor < 0) CannotWrite(path_, Why());
  buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(descriptor,
                                                             std::ios::out | std::ios::binary);
  out_.rdbuf(buffer_.get());
}

RunLogsFile::~RunLogsFile() {
  if (written_) return;
  buffer_->close();
  std::remove(temporary_.c_str());
}

void RunLogsFile::Write(const RunLogs& logs) {
  // A stream can fail without setting errno, and Why would then quote a stale cause.
  errno = 0;
  WriteRunLogsJson(out_, logs);
  out_ << "\n";
  out_.flush();
  // Closing can fail too, and out_ does not show it, so its result is tested before the rename.
  const bool closed = buffer_->close() != nullptr;
  if (!out_ || !closed) CannotWrite(path_, Why());
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) CannotWrite(path_, Why());
  written_ = true;
}

}  // namespace q7
