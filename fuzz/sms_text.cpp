// The SMS library's text handling: the Kannel answer, the request's server
// text, the gateway allow-list and the sendsms URL. Any answer is classified;
// a server text names a transport only with a clean target; a URL matches the
// listed gateway only when it names exactly that gateway; a folder is listed
// only without a ".." step; a built URL holds no byte that could change the
// request line.
#include <string>

#include "delivery/sms/allowed_gateways.h"
#include "delivery/sms/gateway_url.h"
#include "delivery/sms/listed_folder.h"
#include "delivery/sms/sendsms_answer.h"
#include "delivery/sms/sendsms_request.h"
#include "delivery/sms/server_text.h"
#include "fuzz_input.h"

namespace {

using q7::fuzz::Finding;

bool HoldsControlOrBlank(std::string_view text) {
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7f) return true;
  }
  return false;
}

bool HasDotDotStep(std::string_view path) {
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

constexpr const char* kListedGateway = "http://127.0.0.1:13013/cgi-bin/sendsms";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto fields = q7::fuzz::Fields(q7::fuzz::Text(data, size), 5);
  const long status = fields[0].empty() ? 202 : static_cast<unsigned char>(fields[0][0]) * 3;
  (void)q7::sms::ClassifyAnswer(status, fields[1]);

  const auto target = q7::sms::ParseServerText(fields[2]);
  if (target.transport != q7::sms::Transport::kNone) {
    if (target.where.empty()) Finding("a transport without a target", fields[2]);
    for (unsigned char c : target.where) {
      if (c < 0x20 || c == 0x7f) Finding("a target with a control character", fields[2]);
    }
  }
  if (target.transport == q7::sms::Transport::kOutbox &&
      q7::sms::ListedFolderRefusal(target.where, {"/srv/q7/outbox"}).empty() && HasDotDotStep(target.where)) {
    Finding("a folder with a .. step counts as listed", fields[2]);
  }

  q7::sms::AllowedGateways allowed;
  allowed.Set({*q7::sms::ParseGatewayUrl(kListedGateway)});
  const auto gateway = q7::sms::ParseGatewayUrl(fields[2]);
  if (const q7::sms::GatewayUrl* match = allowed.Match(fields[2])) {
    if (!gateway || gateway->key != match->key) Finding("another URL matched the listed gateway", fields[2]);
  }
  if (!gateway) return 0;
  if (HoldsControlOrBlank(gateway->key)) Finding("a gateway key with a blank or control", fields[2]);
  q7::sms::SmsSettings settings;
  settings.username = "user";
  settings.password = std::string(fields[4]);
  const q7::sms::SmsMessage message{fields[3], fields[4]};
  std::string url;
  q7::sms::AppendSendsmsUrl(url, *gateway, message, settings);
  if (HoldsControlOrBlank(url)) Finding("a sendsms URL with a blank or control", fields[2]);
  return 0;
}
