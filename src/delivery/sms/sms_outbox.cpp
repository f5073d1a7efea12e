#include "delivery/sms/sms_outbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <optional>

#include "delivery/sms/code_page.h"

namespace q7::sms {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// mkdir -p: every missing folder on the way is created.
bool MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    std::string step = folder.substr(0, slash);
    if (mkdir(step.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
  }
  if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
  return IsFolder(folder);
}

std::optional<std::string> JsonLine(const SmsMessage& message, std::string_view server,
                                    const std::string& charset) {
  auto to = ToUtf8(message.number, charset);
  auto text = ToUtf8(message.text, charset);
  auto server_utf8 = ToUtf8(server, charset);
  if (!to || !text || !server_utf8) return std::nullopt;
  nlohmann::ordered_json line;
  line["to"] = *to;
  line["text"] = *text;
  line["server"] = *server_utf8;
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool WriteWhole(int descriptor, const std::string& line) {
  ssize_t written;
  do {
    written = write(descriptor, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(line.size());
}

bool AppendLine(const std::string& path, const std::string& line) {
  int descriptor =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (descriptor < 0) return false;
  bool whole = WriteWhole(descriptor, line);
  bool closed = close(descriptor) == 0;
  return whole && closed;
}

}  // namespace

SmsResult AppendToOutbox(const std::string& folder, const SmsMessage& message,
                         std::string_view server, const std::string& charset) {
  auto line = JsonLine(message, server, charset);
  if (!line || !MakeFolders(folder)) return SmsResult::kTransportFailure;
  std::string path = folder.back() == '/' ? folder + "sms.jsonl" : folder + "/sms.jsonl";
  return AppendLine(path, *line) ? SmsResult::kSent : SmsResult::kTransportFailure;
}

}  // namespace q7::sms
