/*
 * Adds two SQL functions to a SQLite connection. SQLite enters through Guarded, which runs the
 * function proper and turns whatever it throws into an error result of the statement. One function
 * reduces two ISO dates to year and month and returns their distance in months; the other brings a
 * value to a decimal of the wanted scale, holds it against the precision and returns it as an
 * encoded blob. Nothing is kept between calls, so a result depends on the arguments alone.
 */
#include "platform/database/account_functions.h"

#include <sqlite3.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/database/database_errors.h"
#include "platform/database/decimal_column.h"
#include "platform/database/sqlite_errors.h"
#include "platform/database/tsql_rewrite.h"
#include "platform/error.h"

namespace q7 {
namespace {

struct YearMonth {
  int year;
  int month;
};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<size_t>(month - 1)];
}

// The number in the `width` digits at `pos`, or -1 when they are not all digits.
int DigitsAt(std::string_view text, size_t pos, size_t width) {
  // Text that is too short counts as no digits, so callers may probe fixed positions before they
  // know the length.
  if (pos + width > text.size()) return -1;
  int value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// "hh:mm", "hh:mm:ss" or "hh:mm:ss.fff..." and nothing else.
bool IsTimeOfDay(std::string_view text) {
  const int hour = DigitsAt(text, 0, 2);
  const int minute = DigitsAt(text, 3, 2);
  // The length test stands before text[2], which would otherwise be read past the end of a text
  // such as "9".
  if (hour < 0 || hour > 23 || text.size() < 5 || text[2] != ':' || minute < 0 || minute > 59) {
    return false;
  }
  if (text.size() == 5) return true;
  const int second = DigitsAt(text, 6, 2);
  if (text[5] != ':' || second < 0 || second > 59) return false;
  if (text.size() == 8) return true;
  // A point needs a digit behind it: "10:20:30." is refused, "10:20:30.5" passes.
  if (text[8] != '.' || text.size() == 9) return false;
  return text.find_first_not_of("0123456789", 9) == std::string_view::npos;
}

std::optional<YearMonth> ParseIsoDate(std::string_view text) {
  const int year = DigitsAt(text, 0, 4);
  const int month = DigitsAt(text, 5, 2);
  const int day = DigitsAt(text, 8, 2);
  // The order matters. A day of at least 1 proves that the text has 10 characters, so text[4] and
  // text[7] exist, and the month is known to be 1 to 12 before DaysInMonth uses it as an index.
  if (year < 0 || month < 1 || month > 12 || day < 1 || text[4] != '-' || text[7] != '-' ||
      day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  // The time is checked although it is then dropped: "2024-02-29 25:00" is no date.
  if (text.size() > 10 && ((text[10] != ' ' && text[10] != 'T') || !IsTimeOfDay(text.substr(11)))) {
    return std::nullopt;
  }
  return YearMonth{year, month};
}

std::string_view TextOf(sqlite3_value* value) {
  // The text is fetched before its size, because the fetch may convert the value and so change its
  // length. The view points into SQLite's memory and must not outlive the callback.
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  if (!text) return "NULL";
  return std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(value)));
}

// The value's kind, for an error that must not show the value itself.
const char* KindOf(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL: return "Null";
    case SQLITE_INTEGER: return "an integer";
    case SQLITE_FLOAT: return "a real";
    case SQLITE_BLOB: return "a blob";
    default: return "text";
  }
}

YearMonth RequireDate(sqlite3_value* value, std::string_view what) {
  std::optional<YearMonth> date;
  // Only a value stored as text is tried; an integer such as 20240101 is refused, not converted.
  if (sqlite3_value_type(value) == SQLITE_TEXT) date = ParseIsoDate(TextOf(value));
  if (!date) {
    throw DatabaseError(DatabaseErrorClass::kConversion,
                        "Fa_GetAccountDate: the " + std::string(what) + " (" + KindOf(value) +
                            ") is not a date of the form yyyy-mm-dd");
  }
  return *date;
}

void FaGetAccountDate(sqlite3_context* context, sqlite3_value** argv) {
  // The unit is compared exactly, so 'M' fails, and it is checked first, so a wrong unit fails
  // even when the date is Null.
  if (sqlite3_value_type(argv[2]) != SQLITE_TEXT || TextOf(argv[2]) != "m") {
    throw DatabaseError(DatabaseErrorClass::kCommandText,
                        "Fa_GetAccountDate: the unit is not 'm'");
  }
  const YearMonth start = RequireDate(argv[0], "account start");
  // Tested only after the account start has passed: a Null date does not excuse a bad start.
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const YearMonth date = RequireDate(argv[1], "date");
  // From 2023-11 to 2024-02 this is 12 + (2 - 11) + 1 = 4. Days play no part.
  sqlite3_result_int(context, (date.year - start.year) * 12 + (date.month - start.month) + 1);
}

Error ConversionError(const char* kind) {
  return DatabaseError(DatabaseErrorClass::kConversion,
                       std::string("cannot convert ") + kind + " that is no number to decimal");
}

// Reading a value as text may change its type: `kind` is taken before.
Decimal ExactValue(sqlite3_value* value, int scale, const char* kind) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return Decimal{sqlite3_value_int64(value), 0}.Rescaled(scale);
    case SQLITE_FLOAT:
      return Decimal::FromDouble(sqlite3_value_double(value), scale);
    case SQLITE_BLOB:
      // A blob that does not decode as a decimal column gets a second chance as plain number text.
      if (auto decoded = DecodeDecimalColumn(TextOf(value))) return decoded->Rescaled(scale);
      [[fallthrough]];
    default:
      if (auto parsed = Decimal::Parse(TextOf(value))) return parsed->Rescaled(scale);
      throw ConversionError(kind);
  }
}

void ConvertToDecimal(sqlite3_context* context, sqlite3_value** argv) {
  const int precision = sqlite3_value_int(argv[1]);
  const int scale = sqlite3_value_int(argv[2]);
  // This also keeps the precision a valid index into kLimits, which ends at 18. It comes before
  // the Null test, so a bad type fails for a Null value too.
  if (precision < 1 || precision > 18 || scale < 0 || scale > precision) {
    throw DatabaseError(DatabaseErrorClass::kCommandText,
                        "the decimal type is beyond the decimals this database holds (precision 1 "
                        "to 18, scale 0 to the precision)");
  }
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const char* kind = KindOf(argv[0]);
  Decimal exact;
  try {
    exact = ExactValue(argv[0], scale, kind);
  } catch (const Error& e) {
    if (e.number() != errnum::kOverflow) throw;
    // INT64_MAX is about 9.2 * 10^18, above the largest limit of 10^18, so the test below always
    // catches it. The lost sign does no harm, as the message does not show it.
    exact.units = INT64_MAX;  // beyond every precision: reported just below
  }
  constexpr std::array<int64_t, 19> kLimits = {
      1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000,
      100000000000, 1000000000000, 10000000000000, 100000000000000, 1000000000000000,
      10000000000000000, 100000000000000000, 1000000000000000000};
  // Units already include the decimal places. For decimal(5,2) the limit is 100000: 999.99 has
  // 99999 units and passes, 1000.00 has 100000 and fails. The value is at its final scale by now,
  // so 999.995, rounded up to 1000.00, fails as well.
  if (exact.units >= kLimits[static_cast<size_t>(precision)] ||
      exact.units <= -kLimits[static_cast<size_t>(precision)]) {
    throw DatabaseError(DatabaseErrorClass::kOverflow,
                        std::string("Arithmetic overflow error converting ") + kind +
                            " to data type decimal: more whole digits than the precision allows");
  }
  const std::string bytes = EncodeDecimalColumn(exact);
  // SQLITE_TRANSIENT makes SQLite copy the bytes, which die with this call.
  sqlite3_result_blob(context, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// The result code under which a function's error leaves SQLite, chosen so
// that the driver maps it back into the error's class (sqlite_errors.h).
int ResultCodeOf(const Error& e) {
  if (e.number() == errnum::kDbConversion) return SQLITE_MISMATCH;
  if (e.number() == errnum::kDbOverflow) return SQLITE_TOOBIG;
  return SQLITE_ERROR;
}

// SQLite calls back through C: no exception may leave a callback.
template <void (*Function)(sqlite3_context*, sqlite3_value**)>
void Guarded(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
  try {
    Function(context, argv);
  } catch (const Error& e) {
    sqlite3_result_error(context, e.description().c_str(), -1);
    // After the text: setting the text resets the code to SQLITE_ERROR.
    sqlite3_result_error_code(context, ResultCodeOf(e));
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  } catch (...) {
    sqlite3_result_error(context, "unexpected failure in a database function", -1);
  }
}

void Register(sqlite3* db, const char* name, void (*function)(sqlite3_context*, int, sqlite3_value**)) {
  // Deterministic lets SQLite reuse a result for equal arguments, so a function registered here
  // must not depend on time or other state.
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  // The 3 fixes the argument count: SQLite rejects a call with any other, which is why the
  // functions read argv[0] to argv[2] without looking at argc.
  const int rc = sqlite3_create_function_v2(db, name, 3, flags, nullptr, function, nullptr, nullptr,
                                            nullptr);
  if (rc != SQLITE_OK) throw SqliteError(db);
}

}  // namespace

void RegisterAccountFunctions(sqlite3* db) {
  Register(db, "Fa_GetAccountDate", &Guarded<&FaGetAccountDate>);
  // The temporary string lives until the call returns, and SQLite keeps its own copy of the name.
  // If this registration throws, the first function stays registered.
  Register(db, std::string(kDecimalFunctionName).c_str(), &Guarded<&ConvertToDecimal>);
}

}  // namespace q7
