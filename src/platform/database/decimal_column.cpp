/*
 * Marks a decimal's text with a trailing tag and parses only bytes that carry it.
 */
#include "platform/database/decimal_column.h"

namespace q7 {
namespace {

// The explicit length, NUL plus 10 characters, is needed because a C string would end at the NUL.
constexpr std::string_view kTag("\0q7:decimal", 11);

}  // namespace

std::string EncodeDecimalColumn(const Decimal& value) {
  std::string bytes = value.ToString();
  bytes.append(kTag);
  return bytes;
}

std::optional<Decimal> DecodeDecimalColumn(std::string_view bytes) {
  // With <=, a bare 11-byte tag is refused too, having no number before it.
  if (bytes.size() <= kTag.size() || !bytes.ends_with(kTag)) return std::nullopt;
  return Decimal::Parse(bytes.substr(0, bytes.size() - kTag.size()));
}

}  // namespace q7
