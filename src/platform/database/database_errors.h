#pragma once
// The one table of database error numbers. Every driver maps its engine's
// codes (SQLite result codes, ODBC SQLSTATEs) into one of these classes, so
// that a caller sees the same number for the same kind of failure whichever
// engine is behind the connection. The numbers are the ones ADO gives; none is
// 0 or 1, which a host reads as an outcome, not an error. The description
// stays the engine's own text.
#include <cstdint>
#include <string>

#include "platform/error.h"

namespace q7 {

enum class DatabaseErrorClass {
  kCommandText,    // no such table or column, a syntax error
  kConversion,     // a value that cannot be converted
  kOverflow,       // numeric overflow
  kIntegrity,      // an integrity constraint violated
  kBusy,           // busy, locked, a statement or lock timeout
  kLoginFailed,    // a server engine refused the login
  kGeneral,        // cannot open, I/O error, disk full, corrupt, read-only, the rest
};

namespace errnum {
inline constexpr int32_t kDbCommandText = -2147217900;  // 0x80040E14
inline constexpr int32_t kDbConversion = -2147217913;   // 0x80040E07
inline constexpr int32_t kDbOverflow = -2147217833;     // 0x80040E57
inline constexpr int32_t kDbIntegrity = -2147217873;    // 0x80040E2F
inline constexpr int32_t kDbBusy = -2147217871;         // 0x80040E31
inline constexpr int32_t kDbLoginFailed = -2147217843;  // 0x80040E4D
inline constexpr int32_t kDbGeneral = -2147467259;      // 0x80004005
}  // namespace errnum

int32_t DatabaseErrorNumber(DatabaseErrorClass errorClass);

// The error a driver throws: the class's number with the engine's text, made
// valid UTF-8 (U+FFFD for bytes that are not).
Error DatabaseError(DatabaseErrorClass errorClass, std::string engineText);

}  // namespace q7
