#include "delivery/sms/sms_settings.h"

#include <algorithm>

#include "delivery/sms/code_page.h"
#include "delivery/sms/folder_path.h"
#include "platform/delivery_timeout.h"

namespace q7::sms {
namespace {

bool ApplyCharset(SmsSettings& settings, std::string_view value) {
  std::string charset(value);
  // Tried out now, so that an unusable code page is refused here and not found with the first
  // message.
  if (!CanConvertToUtf8(charset)) return false;
  settings.charset = std::move(charset);
  return true;
}

// The views point into `value`. A newline at the end adds no empty line, but one in the middle
// does: "a\n" gives one line, "a\n\nb" three. An empty value gives none, which is how a list is
// cleared.
std::vector<std::string_view> Lines(std::string_view value) {
  std::vector<std::string_view> lines;
  while (!value.empty()) {
    size_t end = value.find('\n');
    lines.push_back(value.substr(0, end));
    value.remove_prefix(end == std::string_view::npos ? value.size() : end + 1);
  }
  return lines;
}

bool ApplyGateways(SmsSettings& settings, std::string_view value) {
  std::vector<GatewayUrl> gateways;
  for (std::string_view line : Lines(value)) {
    auto gateway = ParseGatewayUrl(line);
    // One bad line refuses the whole list, so the gateways are never set in part.
    if (!gateway) return false;
    gateways.push_back(std::move(*gateway));
  }
  settings.gateways.Set(std::move(gateways));
  return true;
}

bool ApplyOutboxDirs(SmsSettings& settings, std::string_view value) {
  std::vector<std::string> folders;
  for (std::string_view line : Lines(value)) {
    if (line.empty() || !FolderSteps(line)) return false;
    folders.emplace_back(line);
  }
  settings.outbox_dirs = std::move(folders);
  return true;
}

bool ApplyReceiptUrl(SmsSettings& settings, std::string_view value) {
  const bool http = value.starts_with("http://") || value.starts_with("https://");
  const bool plain = std::none_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || c == '?' || c == '#';
  });
  if (!value.empty() && !(http && plain)) return false;
  settings.receipt_url = value;
  return true;
}

}  // namespace

bool ApplySetting(SmsSettings& settings, std::string_view name, std::string_view value) {
  if (name == "username") {
    settings.username = value;
    return true;
  }
  if (name == "password") {
    settings.password = value;
    return true;
  }
  if (name == "sender") {
    settings.sender = value;
    return true;
  }
  if (name == "timeout_s") return ParseDeliveryTimeout(value, settings.timeout_s);
  if (name == "charset") return ApplyCharset(settings, value);
  if (name == "gateways") return ApplyGateways(settings, value);
  if (name == "outbox_dirs") return ApplyOutboxDirs(settings, value);
  if (name == "receipt_url") return ApplyReceiptUrl(settings, value);
  return false;
}

}  // namespace q7::sms
