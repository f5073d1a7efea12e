/*
 * Carries values between Variants and a prepared statement. BindParameters checks the count, then
 * binds each value by its kind, turning dates and decimals into text. ColumnValue chooses the
 * Variant by the type SQLite reports for that one value, so a column may yield different kinds
 * from row to row. Binding needs a statement that is not running, reading one that stands on a
 * row.
 */
#include "platform/database/sqlite_values.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/database/decimal_column.h"
#include "platform/database/sqlite_errors.h"
#include "platform/error.h"

namespace q7 {
namespace {

// The civil date of a count of days since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  // Counts from 0000-03-01, so that a leap day ends its year. Day 19431 becomes 738899: era 5, day
  // 8414 in it, year 23, day 14 of that year, hence 2023-03-15.
  days += 719468;
  // An era is 400 years, 146097 days. The shift makes negative days round down, where plain
  // division would truncate towards zero.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Leap days are taken out before dividing by 365, or the last days of an era would land in a
  // year too late.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Five months from March span 153 days. Results 10 and 11 are January and February of the next
  // calendar year.
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// An automation date counts days from 1899-12-30; before it, the fraction
// still runs forward through the day (-1.25 is 1899-12-29 06:00).
std::string IsoText(Date date) {
  // NaN, infinities and huge serials must stop here: casting them to an integer below could be
  // undefined.
  if (!std::isfinite(date.serial) || std::fabs(date.serial) > 3e6) throw Error::Overflow();
  int64_t dayNumber = static_cast<int64_t>(std::trunc(date.serial));
  int64_t seconds = std::llround(std::fabs(date.serial - static_cast<double>(dayNumber)) * 86400.0);
  // Rounding can fill the day: 1.999999 gives 86400 seconds, so it becomes day 2 at midnight,
  // written without a time.
  if (seconds >= 86400) {
    seconds -= 86400;
    ++dayNumber;
  }
  constexpr int64_t kDaysFrom1899To1970 = 25569;
  int year = 0, month = 0, day = 0;
  CivilFromDays(dayNumber - kDaysFrom1899To1970, year, month, day);
  char buffer[32];
  if (seconds == 0) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day,
                  static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
  }
  return buffer;
}

int BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  // The caller's values outlive the statement's use, so SQLite need not copy.
  return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// SQLite must copy here, since the text is a temporary that is gone once Bind returns.
int BindOwnText(sqlite3_stmt* statement, int index, const std::string& text) {
  return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                           SQLITE_TRANSIENT);
}

int Bind(sqlite3_stmt* statement, int index, const Variant& value) {
  switch (value.kind()) {
    case VariantKind::Empty:
    case VariantKind::Null: return sqlite3_bind_null(statement, index);
    case VariantKind::Integer: return sqlite3_bind_int(statement, index, value.AsInteger());
    case VariantKind::Long: return sqlite3_bind_int(statement, index, value.AsLong());
    case VariantKind::Double: return sqlite3_bind_double(statement, index, value.AsDouble());
    case VariantKind::Boolean: return sqlite3_bind_int(statement, index, value.AsBoolean() ? 1 : 0);
    case VariantKind::String: return BindText(statement, index, value.AsString());
    case VariantKind::Decimal: return BindOwnText(statement, index, value.AsDecimal().ToString());
    case VariantKind::Date: return BindOwnText(statement, index, IsoText(value.AsDate()));
    case VariantKind::Object: break;
  }
  throw Error::TypeMismatch();
}

}  // namespace

void BindParameters(sqlite3_stmt* statement, std::span<const Variant> params) {
  const int expected = sqlite3_bind_parameter_count(statement);
  if (static_cast<size_t>(expected) != params.size()) {
    throw SqliteError(SQLITE_RANGE, "the statement has " + std::to_string(expected) +
                                  " parameters, but " + std::to_string(params.size()) +
                                  " values were given");
  }
  for (size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers placeholders from 1, the span from 0.
    const int rc = Bind(statement, static_cast<int>(i) + 1, params[i]);
    if (rc != SQLITE_OK) {
      throw SqliteError(sqlite3_db_handle(statement));
    }
  }
}

Variant ColumnValue(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: {
      const sqlite3_int64 value = sqlite3_column_int64(statement, column);
      if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
        return Variant(static_cast<int32_t>(value));
      }
      // 3000000000 arrives as a Double; beyond 2^53 the nearest Double may differ from the stored
      // integer.
      return Variant(static_cast<double>(value));
    }
    case SQLITE_FLOAT: return Variant(sqlite3_column_double(statement, column));
    case SQLITE_NULL: return Variant::Null();
    default: break;
  }
  // Text and BLOB: ask for the bytes first, then their count, as SQLite wants.
  const bool isBlob = sqlite3_column_type(statement, column) == SQLITE_BLOB;
  const void* data = isBlob ? sqlite3_column_blob(statement, column)
                            : static_cast<const void*>(sqlite3_column_text(statement, column));
  const auto size = static_cast<size_t>(sqlite3_column_bytes(statement, column));
  // A zero-length BLOB comes as a null pointer and gives an empty string. The copy is needed
  // because SQLite's buffer lasts only until the next step or reset.
  std::string bytes(static_cast<const char*>(data), data ? size : 0);
  if (isBlob) {
    if (auto decimal = DecodeDecimalColumn(bytes)) return Variant(*decimal);
  }
  return Variant(std::move(bytes));
}

}  // namespace q7

