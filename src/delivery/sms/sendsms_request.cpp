#include "delivery/sms/sendsms_request.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/kannel_report_query.h"

namespace q7::sms {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void AppendEscaped(std::string& url, std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : value) {
    // Where char is signed, a byte such as 0xE4 would be negative and its shifted value would
    // index before kHex; as unsigned it gives "%E4".
    auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      url.push_back(c);
    } else {
      const char escaped[3] = {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
      url.append(escaped, 3);
    }
  }
}

void AppendParameter(std::string& url, std::string_view name, std::string_view value) {
  url.append(name);
  AppendEscaped(url, value);
}

std::string_view CodingFor(std::string_view text) {
  bool beyond_ascii = std::any_of(text.begin(), text.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return beyond_ascii ? "2" : "0";
}

}  // namespace

void AppendSendsmsUrl(std::string& url, const GatewayUrl& gateway, const SmsMessage& message,
                      const SmsSettings& settings) {
  url.append(gateway.key);
  AppendParameter(url, "?username=", settings.username);
  AppendParameter(url, "&password=", settings.password);
  if (!settings.sender.empty()) AppendParameter(url, "&from=", settings.sender);
  AppendParameter(url, "&to=", message.number);
  AppendParameter(url, "&text=", message.text);
  AppendParameter(url, "&charset=", settings.charset);
  AppendParameter(url, "&coding=", CodingFor(message.text));
  if (!message.receipt_token.empty() && !settings.receipt_url.empty()) {
    AppendParameter(url, "&dlr-mask=", std::to_string(kKannelReportMask));
    AppendParameter(url, "&dlr-url=", KannelReportUrl(settings.receipt_url, message.receipt_token));
  }
}

}  // namespace q7::sms
