/*
 * Reads the whole result of an executed statement into memory as Variants. FetchAll describes the
 * columns once, which fixes a way of reading for each, then fetches row after row and asks for the
 * cells from left to right, the order that SQLGetData is certain to support. The dialect chooses
 * between two readers: ServerValue lets the driver convert to the C type that suits the column,
 * StoredValue takes the raw bytes and types them itself. Both rest on ReadLong for values of
 * unknown length, and SQL NULL travels as nullopt until it becomes Variant::Null.
 */
#include "platform/database/odbc_fetch.h"

#include <sqlext.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/conversions.h"
#include "platform/database/decimal_column.h"
#include "platform/text_codec.h"

namespace q7 {
namespace {

// How a column is read, not what it becomes: bytes may turn out to be a Decimal, and an integer
// may end as a Double.
enum class Fetch { kText, kBytes, kDecimal, kInteger, kBit, kReal, kTimestamp, kTime };

struct Column {
  std::string name;
  Fetch fetch;
};

// SQL Server's types beyond the ODBC standard.
constexpr SQLSMALLINT kSsTime2 = -154;
constexpr SQLSMALLINT kSsTimestampOffset = -155;
constexpr SQLSMALLINT kSsXml = -152;

Fetch FetchFor(SQLSMALLINT type) {
  switch (type) {
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return Fetch::kBytes;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return Fetch::kDecimal;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: return Fetch::kInteger;
    case SQL_BIT: return Fetch::kBit;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return Fetch::kReal;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP:
    case kSsTimestampOffset: return Fetch::kTimestamp;
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case kSsTime2: return Fetch::kTime;
    // XML has no route of its own; like any type not listed above it is requested as text, which
    // ODBC drivers can produce from their other types.
    case kSsXml:
    default: return Fetch::kText;
  }
}

std::vector<Column> DescribeColumns(SQLHSTMT statement, const OdbcErrorContext& context) {
  SQLSMALLINT count = 0;
  CheckOdbc(SQLNumResultCols(statement, &count), SQL_HANDLE_STMT, statement, context);
  std::vector<Column> columns;
  for (SQLUSMALLINT i = 1; i <= count; ++i) {
    SQLWCHAR name[256];
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    CheckOdbc(SQLDescribeColW(statement, i, name, 256, &nameLength, &type, &size, &digits, &nullable),
              SQL_HANDLE_STMT, statement, context);
    // The driver reports the full length of a name even when it had to cut it, so the length is
    // held to the 255 characters that fit before the terminator.
    const size_t shown = std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(nameLength, 0)), 255);
    columns.push_back({Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(name), shown)),
                       FetchFor(type)});
  }
  return columns;
}

// The whole value of a column as bytes of `cType` (SQL_C_WCHAR, SQL_C_CHAR or
// SQL_C_BINARY), read in pieces; nullopt for NULL.
std::optional<std::string> ReadLong(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType,
                                    const OdbcErrorContext& context) {
  const size_t terminator = cType == SQL_C_WCHAR ? 2 : cType == SQL_C_CHAR ? 1 : 0;
  std::string bytes;
  char piece[8192];
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(statement, column, cType, piece, sizeof piece, &indicator);
    if (rc == SQL_NO_DATA) break;
    CheckOdbc(rc, SQL_HANDLE_STMT, statement, context);
    // The NULL mark is negative and must be ruled out before the indicator is used as a size.
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    // The indicator tells what was left before this call, not what was delivered. For 20000 bytes
    // of UTF-16 the calls see 20000, 11810 and 3620: the first two append 8190 bytes each, the
    // buffer less its two-byte terminator, and the third appends the rest and ends the loop. With
    // SQL_NO_TOTAL the remainder is unknown, so reading goes on until a piece reports its size or
    // no data is left.
    const bool truncated = indicator == SQL_NO_TOTAL ||
                           static_cast<size_t>(indicator) + terminator > sizeof piece;
    if (!truncated) {
      bytes.append(piece, static_cast<size_t>(indicator));
      break;
    }
    // A wide piece ends on a whole character: the buffer holds an even count.
    bytes.append(piece, sizeof piece - terminator);
  }
  return bytes;
}

std::string FromUtf16Bytes(const std::string& bytes) {
  // Copied instead of cast, because the bytes of a std::string need not be aligned for char16_t.
  // An odd last byte would be left out.
  std::u16string wide(bytes.size() / 2, u'\0');
  std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
  return Utf16ToUtf8(wide);
}

// SQL Server writes "-.50" and ".5" for fractions below one.
std::optional<Decimal> ParseDriverDecimal(const std::string& text) {
  // For "-.50" sign is 1 and the point follows it, so "-", "0" and ".50" are joined to "-0.50";
  // "12.5" goes to the parser as it is.
  const size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (text.size() <= sign || text[sign] != '.') return Decimal::Parse(text);
  std::string whole(text, 0, sign);
  whole += '0';
  whole.append(text, sign, std::string::npos);
  return Decimal::Parse(whole);
}

// T must have exactly the layout that cType names: for types of fixed length ODBC ignores the
// buffer size, so a smaller T would be written past its end.
template <typename T>
std::optional<T> Fixed(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType,
                       const OdbcErrorContext& context) {
  T value{};
  SQLLEN indicator = 0;
  CheckOdbc(SQLGetData(statement, column, cType, &value, sizeof value, &indicator), SQL_HANDLE_STMT,
            statement, context);
  if (indicator == SQL_NULL_DATA) return std::nullopt;
  return value;
}

// 2147483647 stays a Long and 2147483648 becomes a Double, which holds whole numbers exactly up to
// 2 to the power 53.
Variant FromInteger(int64_t value) {
  if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
    return Variant(static_cast<int32_t>(value));
  }
  return Variant(static_cast<double>(value));
}

Variant ServerValue(SQLHSTMT statement, SQLUSMALLINT i, const Column& column,
                    const OdbcErrorContext& context) {
  switch (column.fetch) {
    case Fetch::kText: {
      auto bytes = ReadLong(statement, i, SQL_C_WCHAR, context);
      return bytes ? Variant(FromUtf16Bytes(*bytes)) : Variant::Null();
    }
    case Fetch::kBytes: {
      auto bytes = ReadLong(statement, i, SQL_C_BINARY, context);
      if (!bytes) return Variant::Null();
      // Tried before the bytes are passed on, so a binary column can yield a Decimal; bytes that
      // do not decode stay a String.
      if (auto decimal = DecodeDecimalColumn(*bytes)) return Variant(*decimal);
      return Variant(std::move(*bytes));
    }
    case Fetch::kDecimal: {
      auto text = ReadLong(statement, i, SQL_C_CHAR, context);
      if (!text) return Variant::Null();
      if (auto decimal = ParseDriverDecimal(*text)) return Variant(*decimal);
      throw DatabaseError(DatabaseErrorClass::kOverflow,
                          "the decimal " + *text + " of column " + column.name +
                              " has more than 18 digits");
    }
    case Fetch::kInteger: {
      auto value = Fixed<int64_t>(statement, i, SQL_C_SBIGINT, context);
      return value ? FromInteger(*value) : Variant::Null();
    }
    case Fetch::kBit: {
      auto value = Fixed<unsigned char>(statement, i, SQL_C_BIT, context);
      return value ? Variant(*value != 0) : Variant::Null();
    }
    case Fetch::kReal: {
      auto value = Fixed<double>(statement, i, SQL_C_DOUBLE, context);
      return value ? Variant(*value) : Variant::Null();
    }
    case Fetch::kTimestamp: {
      auto t = Fixed<SQL_TIMESTAMP_STRUCT>(statement, i, SQL_C_TYPE_TIMESTAMP, context);
      if (!t) return Variant::Null();
      // Dates carry whole seconds: a fraction of a second is dropped.
      return Variant(FromCivil({t->year, t->month, t->day, t->hour, t->minute, t->second}));
    }
    case Fetch::kTime: {
      auto t = Fixed<SQL_TIME_STRUCT>(statement, i, SQL_C_TYPE_TIME, context);
      if (!t) return Variant::Null();
      // A time alone is the fraction of a day with no day part: 18:00:00 is 64800 / 86400, or
      // 0.75.
      return Variant(Date{(t->hour * 3600.0 + t->minute * 60.0 + t->second) / 86400.0});
    }
  }
  return Variant::Null();
}

// True only if the number uses up the text: "12abc", an empty text and a number out of range all
// fail. The value may have been changed even then ("12abc" leaves 12), so callers use it only on
// success.
bool ParsesWhole(const std::string& text, int64_t& value) {
  auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && stop == text.data() + text.size() && !text.empty();
}

bool ParsesWhole(const std::string& text, double& value) {
  auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && stop == text.data() + text.size() && !text.empty();
}

// The stored bytes, typed as the SQLite driver types them.
Variant StoredValue(SQLHSTMT statement, SQLUSMALLINT i, const Column& column,
                    const OdbcErrorContext& context) {
  auto bytes = ReadLong(statement, i, SQL_C_BINARY, context);
  if (!bytes) return Variant::Null();
  if (auto decimal = DecodeDecimalColumn(*bytes)) return Variant(*decimal);
  // The declared type is only a hint here. "42" in an integer column becomes a Long, while "n/a"
  // fails to parse and falls through to the last line as a String. A date column gets no parsing
  // and keeps its stored text. A plain number in a decimal column becomes a Double; a Decimal
  // comes only from the encoded form above.
  if (column.fetch == Fetch::kInteger || column.fetch == Fetch::kBit) {
    int64_t value = 0;
    if (ParsesWhole(*bytes, value)) return FromInteger(value);
  } else if (column.fetch == Fetch::kReal || column.fetch == Fetch::kDecimal) {
    double value = 0;
    if (ParsesWhole(*bytes, value)) return Variant(value);
  }
  return Variant(std::move(*bytes));
}

}  // namespace

ResultSet FetchAll(SQLHSTMT statement, const OdbcErrorContext& context) {
  const std::vector<Column> columns = DescribeColumns(statement, context);
  ResultSet result;
  for (const Column& column : columns) result.columns.push_back(column.name);
  // A statement without a result set has no cursor, and fetching from it would be an error.
  if (columns.empty()) return result;
  for (;;) {
    const SQLRETURN rc = SQLFetch(statement);
    if (rc == SQL_NO_DATA) break;
    CheckOdbc(rc, SQL_HANDLE_STMT, statement, context);
    std::vector<Variant>& row = result.rows.emplace_back();
    row.reserve(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
      const auto index = static_cast<SQLUSMALLINT>(i + 1);
      row.push_back(context.dialect->odbc.storedBytes
                        ? StoredValue(statement, index, columns[i], context)
                        : ServerValue(statement, index, columns[i], context));
    }
  }
  return result;
}

}  // namespace q7
