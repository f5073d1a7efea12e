#pragma once
// Between Variants and SQLite's values.
//
// Parameters: String as UTF-8 text, Integer/Long as integers, Double as a
// real, Decimal as its text ("-1234.50"), Boolean as 1 or 0, Date as ISO 8601
// text ("yyyy-mm-dd", with " hh:mm:ss" unless it is midnight, the form in which
// the databases keep dates), Null and Empty as NULL. An object is no value:
// Error 13.
//
// Columns: INTEGER as Long when it fits 32 bits, else Double; REAL as Double;
// TEXT as String; NULL as Null; a BLOB as a String of its bytes, unless it is
// an encoded decimal (decimal_column.h), which comes back as a Decimal.
#include <span>

#include "platform/variant.h"

struct sqlite3_stmt;

namespace q7 {

// Binds `params` to the placeholders of `statement` in order. Throws
// SQLITE_RANGE when their number differs from the placeholders'.
void BindParameters(sqlite3_stmt* statement, std::span<const Variant> params);

// Column `column` of the row on which `statement` stands.
Variant ColumnValue(sqlite3_stmt* statement, int column);

}  // namespace q7
