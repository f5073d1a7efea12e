#include "component/request_names.h"

#include "platform/conversions.h"

namespace q7 {

bool IsUsableRequestName(std::string_view value) {
  if (value.size() > kMostRequestNameBytes) return false;
  for (size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte < 0x20 || byte == 0x7f) return false;
    // U+0080..U+009F are C2 80..C2 9F.
    if (byte == 0xc2 && i + 1 < value.size()) {
      const auto next = static_cast<unsigned char>(value[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return false;
    }
  }
  return true;
}

std::string UnusableRequestName(XmlDocument& dom) {
  for (const char* name : {"account", "year"}) {
    const Variant value = NodeAttribute(dom.DocumentElement(), name);
    if (!value.IsNull() && !IsUsableRequestName(ToText(value))) {
      return std::string("the request's ") + name + " is longer than " +
             std::to_string(kMostRequestNameBytes) + " bytes or holds a control character";
    }
  }
  return "";
}

}  // namespace q7
