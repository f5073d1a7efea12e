/*
 * Binds Variants to the parameter markers of a statement, in order and as input only. Bind checks
 * the count and gives each value a Buffer in buffers_; BindOne converts the value into that buffer
 * and passes its address to the driver. ODBC reads bound addresses at execution, not at binding,
 * so this object must live, and must not be bound anew, until the statement has run.
 */
#include "platform/database/odbc_parameters.h"

#include <algorithm>

#include "platform/conversions.h"
#include "platform/text_codec.h"

namespace q7 {
namespace {

// Longer Unicode parameters are sent as nvarchar(max).
constexpr size_t kLongTextFrom = 4000;

// The arguments of SQLBindParameter that depend on the kind of value, gathered so that the switch
// below can end in a single call.
struct Binding {
  SQLSMALLINT cType;
  SQLSMALLINT sqlType;
  SQLULEN columnSize;
  SQLSMALLINT digits;
  SQLPOINTER value;
  SQLLEN bufferLength;
};

// Counts the digits on both sides of the point: "-12.50" with scale 2 gives 4. The result is never
// below the scale or 1, as a precision smaller than its scale is not valid.
SQLULEN DecimalPrecision(const std::string& text, int scale) {
  const auto digits = static_cast<SQLULEN>(std::count_if(
      text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
  return std::max<SQLULEN>({digits, static_cast<SQLULEN>(scale), 1});
}

}  // namespace

void OdbcParameters::Bind(SQLHSTMT statement, SQLSMALLINT expected, std::span<const Variant> params,
                          const OdbcErrorContext& context) {
  // Ends the life of the buffers of an earlier Bind, whose addresses a statement may still hold.
  buffers_.clear();
  if (static_cast<size_t>(expected) != params.size()) {
    throw DatabaseError(DatabaseErrorClass::kCommandText,
                        "the statement has " + std::to_string(expected) + " parameters, but " +
                            std::to_string(params.size()) + " values were given");
  }
  for (size_t i = 0; i < params.size(); ++i) {
    BindOne(statement, static_cast<SQLUSMALLINT>(i + 1), params[i], buffers_.emplace_back(), context);
  }
}

void OdbcParameters::BindOne(SQLHSTMT statement, SQLUSMALLINT index, const Variant& value,
                             Buffer& b, const OdbcErrorContext& context) {
  Binding binding{};
  // The text is moved into the buffer before its address is taken. The indicator counts bytes and
  // the column size UTF-16 units: "abc" gives 6 and 3. An empty text still declares a size of 1.
  // 4000 units go as SQL_WVARCHAR, 4001 as SQL_WLONGVARCHAR.
  auto text = [&](std::u16string wide) {
    b.text = std::move(wide);
    b.indicator = static_cast<SQLLEN>(b.text.size() * sizeof(char16_t));
    const bool isLong = b.text.size() > kLongTextFrom;
    binding = {SQL_C_WCHAR, static_cast<SQLSMALLINT>(isLong ? SQL_WLONGVARCHAR : SQL_WVARCHAR),
               std::max<SQLULEN>(b.text.size(), 1), 0, b.text.data(), b.indicator};
  };
  switch (value.kind()) {
    case VariantKind::Empty:
    case VariantKind::Null:
      // Empty and Null both arrive as SQL NULL; the indicator says so, and the driver does not
      // look at the value.
      b.indicator = SQL_NULL_DATA;
      binding = {SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, b.text.data(), 0};
      break;
    case VariantKind::Integer:
    case VariantKind::Long:
      // Both kinds share one 64-bit buffer and C type; only the SQL type tells the server which
      // width is meant.
      b.number = value.kind() == VariantKind::Integer ? value.AsInteger() : value.AsLong();
      binding = {SQL_C_SBIGINT, static_cast<SQLSMALLINT>(value.kind() == VariantKind::Integer ? SQL_SMALLINT : SQL_INTEGER),
                 0, 0, &b.number, 0};
      break;
    case VariantKind::Double:
      b.real = value.AsDouble();
      binding = {SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.real, 0};
      break;
    case VariantKind::Boolean:
      b.bit = value.AsBoolean() ? 1 : 0;
      binding = {SQL_C_BIT, SQL_BIT, 1, 0, &b.bit, 0};
      break;
    case VariantKind::String:
      text(Utf8ToUtf16(value.AsString()));
      break;
    case VariantKind::Decimal: {
      const Decimal decimal = value.AsDecimal();
      b.narrow = decimal.ToString();
      b.indicator = static_cast<SQLLEN>(b.narrow.size());
      binding = {SQL_C_CHAR, SQL_DECIMAL, DecimalPrecision(b.narrow, decimal.scale),
                 static_cast<SQLSMALLINT>(decimal.scale), b.narrow.data(), b.indicator};
      break;
    }
    case VariantKind::Date:
      if (context.dialect->odbc.datesAsText) {
        text(Utf8ToUtf16(ToText(value)));  // "yyyy-mm-dd[ hh:mm:ss]", as the files keep dates
      } else {
        const CivilDateTime c = ToCivil(value.AsDate());
        b.timestamp = {static_cast<SQLSMALLINT>(c.year), static_cast<SQLUSMALLINT>(c.month),
                       static_cast<SQLUSMALLINT>(c.day), static_cast<SQLUSMALLINT>(c.hour),
                       static_cast<SQLUSMALLINT>(c.minute), static_cast<SQLUSMALLINT>(c.second), 0};
        // 19 is the length of "yyyy-mm-dd hh:mm:ss", matching the zero fraction and zero decimal
        // digits.
        binding = {SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &b.timestamp, 0};
      }
      break;
    case VariantKind::Object:
      // Thrown while binding, before the statement can run with this set of values.
      throw Error::TypeMismatch();
  }
  CheckOdbc(SQLBindParameter(statement, index, SQL_PARAM_INPUT, binding.cType, binding.sqlType,
                             binding.columnSize, binding.digits, binding.value,
                             binding.bufferLength, &b.indicator),
            SQL_HANDLE_STMT, statement, context);
}

}  // namespace q7
