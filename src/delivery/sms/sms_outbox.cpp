#include "delivery/sms/sms_outbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "delivery/sms/json_text.h"
#include "delivery/sms/listed_folder.h"

namespace q7::sms {
namespace {

constexpr mode_t kFileMode = 0600;
constexpr const char* kFileName = "sms.jsonl";

// Takes back the `written` bytes of a line that went out in part, so that the
// file ends with a whole line again. An O_APPEND write leaves the offset at
// the end of what it wrote; the fragment is cut only while it is still the
// end of the file, never a line that another process appended behind it.
std::string TakeBack(int descriptor, ssize_t written) {
  const off_t end = lseek(descriptor, 0, SEEK_CUR);
  struct stat file {};
  if (end < written || fstat(descriptor, &file) != 0) return "; the part could not be removed";
  if (file.st_size != end) return "; another writer appended behind the part, which stays";
  if (ftruncate(descriptor, end - written) != 0) {
    return std::string("; the part could not be removed: ") + std::strerror(errno);
  }
  return "";
}

// Why `line` did not go out whole in one write, or "" when it did. A line
// that went out in part is taken back: a line is in the file whole or not at
// all.
std::string WriteWhole(int descriptor, const std::string& line) {
  ssize_t written;
  do {
    written = write(descriptor, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) return std::strerror(errno);
  if (written == static_cast<ssize_t>(line.size())) return "";
  // No second write for the rest: another process's line could land between
  // the two parts.
  return "the line was written in part (no room left?)" + TakeBack(descriptor, written);
}

}  // namespace

SmsOutbox::~SmsOutbox() { Close(); }

void SmsOutbox::Close() {
  for (const OpenFile& file : files_) close(file.descriptor);
  files_.clear();
  decoder_.Close();
  server_field_.clear();
}

void SmsOutbox::Forget(int descriptor) {
  // The lines before the failed one were reported as sent.
  fdatasync(descriptor);
  close(descriptor);
  std::erase_if(files_, [descriptor](const OpenFile& file) { return file.descriptor == descriptor; });
}

std::string SmsOutbox::Sync() {
  std::string failure;
  for (OpenFile& file : files_) {
    if (!file.unsynced) continue;
    if (fdatasync(file.descriptor) != 0) {
      failure = file.folder + "/" + kFileName + ": " + std::strerror(errno);
      continue;
    }
    file.unsynced = false;
  }
  return failure;
}

SmsOutbox::OpenFile* SmsOutbox::FileFor(std::string_view folder, const std::vector<std::string>& listed,
                                        SmsResult& result, std::string& reason) {
  auto open_file = std::find_if(files_.begin(), files_.end(),
                                [folder](const OpenFile& file) { return file.folder == folder; });
  if (open_file != files_.end()) return &*open_file;
  OpenedFolder opened = OpenListedFolder(folder, listed);
  if (opened.outcome != FolderOutcome::kOpened) {
    result = opened.outcome == FolderOutcome::kRefused ? SmsResult::kNotAllowed
                                                       : SmsResult::kTransportFailure;
    reason = std::move(opened.reason);
    return nullptr;
  }
  int descriptor = openat(opened.descriptor, kFileName,
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  int error = errno;
  close(opened.descriptor);
  if (descriptor < 0) {
    result = error == ELOOP ? SmsResult::kNotAllowed : SmsResult::kTransportFailure;
    reason = std::string(kFileName) +
             (error == ELOOP ? std::string(" is a symbolic link") : ": " + std::string(std::strerror(error)));
    return nullptr;
  }
  files_.push_back({std::string(folder), descriptor});
  return &files_.back();
}

bool SmsOutbox::AppendField(std::string_view name, std::string_view text,
                            const std::string& charset) {
  line_.append(name);
  // Text in UTF-8 goes through in one pass; iconv is only for other code
  // pages and for the bytes it must replace.
  if (IsUtf8Name(charset) && AppendCheckedJsonString(line_, text)) return true;
  field_.clear();
  if (!decoder_.AppendUtf8(text, charset, field_)) return false;
  AppendJsonString(line_, field_);
  return true;
}

bool SmsOutbox::BuildLine(const SmsMessage& message, std::string_view server,
                          const std::string& charset) {
  line_.clear();
  if (!AppendField("{\"to\":", message.number, charset) ||
      !AppendField(",\"text\":", message.text, charset)) {
    return false;
  }
  if (server != server_text_ || charset != server_charset_ || server_field_.empty()) {
    const size_t start = line_.size();
    if (!AppendField(",\"server\":", server, charset)) return false;
    server_text_.assign(server);
    server_charset_ = charset;
    server_field_.assign(line_, start);
  } else {
    line_.append(server_field_);
  }
  line_.append("}\n");
  return true;
}

SmsResult SmsOutbox::Append(std::string_view folder, const std::vector<std::string>& listed,
                            const SmsMessage& message, std::string_view server,
                            const std::string& charset, std::string& reason) {
  if (!BuildLine(message, server, charset)) {
    reason = "the code page " + charset + " cannot be converted";
    return SmsResult::kTransportFailure;
  }
  SmsResult result = SmsResult::kSent;
  OpenFile* file = FileFor(folder, listed, result, reason);
  if (file == nullptr) return result;
  std::string failure = WriteWhole(file->descriptor, line_);
  if (!failure.empty()) {
    reason = std::string(kFileName) + ": " + failure;
    // The next message opens the file afresh.
    Forget(file->descriptor);
    return SmsResult::kTransportFailure;
  }
  file->unsynced = true;
  return SmsResult::kSent;
}

}  // namespace q7::sms
