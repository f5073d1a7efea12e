#include "delivery/sms/code_page.h"

#include "platform/error.h"
#include "platform/text_codec.h"

namespace q7::sms {

bool CanConvertToUtf8(const std::string& charset) { return ToUtf8("", charset).has_value(); }

std::optional<std::string> ToUtf8(std::string_view text, const std::string& charset) {
  try {
    return DecodeText(text, charset);
  } catch (const Error&) {
    return std::nullopt;  // a code page that iconv does not know
  }
}

}  // namespace q7::sms
