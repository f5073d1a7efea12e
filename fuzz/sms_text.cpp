// The SMS library's text handling: the Kannel answer, the request's server
// text and the sendsms URL. Any answer is classified; a server text names a
// transport only with a clean target; a built URL holds no byte that could
// change the request line.
#include <string>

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
  q7::sms::SmsSettings settings;
  settings.username = "user";
  settings.password = std::string(fields[4]);
  const q7::sms::SmsMessage message{std::string(fields[3]), std::string(fields[4])};
  const auto request = q7::sms::BuildSendsmsRequest(std::string(fields[2]), message, settings);
  if (request && HoldsControlOrBlank(request->url)) Finding("a sendsms URL with a blank or control", fields[2]);
  return 0;
}
