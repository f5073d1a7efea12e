#pragma once
// What the targets share: the input as text, cut into fields where a target
// needs more than one.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace q7::fuzz {

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// `count` fields separated by the byte 0x1F (unit separator); missing ones are
// empty, the last takes the rest.
inline std::vector<std::string_view> Fields(std::string_view text, size_t count) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < count) {
    const size_t cut = text.find('\x1f');
    if (cut == std::string_view::npos) break;
    fields.push_back(text.substr(0, cut));
    text.remove_prefix(cut + 1);
  }
  fields.push_back(text);
  fields.resize(count);
  return fields;
}

// A finding that no sanitizer would report: the target's own oracle failed.
[[noreturn]] void Finding(const char* what, std::string_view input);

}  // namespace q7::fuzz
