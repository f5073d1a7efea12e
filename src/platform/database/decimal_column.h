#pragma once
// How an exact decimal travels through SQLite, which has no decimal type: the
// conversion function returns a BLOB of the decimal's text ("-1234.50") and a
// NUL and the tag "q7:decimal" behind it, and the driver turns a column value
// of exactly that form back into a Decimal of the text's scale. The text
// comes first so that SQLite's own numeric reading of the BLOB (in arithmetic
// or CAST) still sees the number; comparisons and sorting, however, see a
// BLOB, so a statement converts to decimal only what it returns.
#include <optional>
#include <string>
#include <string_view>

#include "platform/decimal.h"

namespace q7 {

std::string EncodeDecimalColumn(const Decimal& value);
// The decimal that `bytes` encodes, or nullopt for any other BLOB.
std::optional<Decimal> DecodeDecimalColumn(std::string_view bytes);

}  // namespace q7
