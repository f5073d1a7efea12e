#include "platform/database/sqlite_errors.h"

#include <sqlite3.h>

#include <utility>

namespace q7 {

DatabaseErrorClass SqliteErrorClass(int resultCode, std::string_view message) {
  switch (resultCode & 0xFF) {
    case SQLITE_ERROR:
      // sum(), abs() and integer arithmetic in CAST report an overflow so.
      return message == "integer overflow" ? DatabaseErrorClass::kOverflow
                                           : DatabaseErrorClass::kCommandText;
    case SQLITE_MISMATCH: return DatabaseErrorClass::kConversion;
    // A string or BLOB beyond the length limit: SQL Server's "would be
    // truncated", which ADO reports as a data overflow.
    case SQLITE_TOOBIG: return DatabaseErrorClass::kOverflow;
    case SQLITE_CONSTRAINT: return DatabaseErrorClass::kIntegrity;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_INTERRUPT:  // the command timeout (sqlite_session.h)
      return DatabaseErrorClass::kBusy;
    default:
      // CANTOPEN, IOERR, FULL, CORRUPT, NOTADB, READONLY, NOMEM, RANGE, ...
      return DatabaseErrorClass::kGeneral;
  }
}

Error SqliteError(int resultCode, std::string message) {
  const DatabaseErrorClass errorClass = SqliteErrorClass(resultCode, message);
  return DatabaseError(errorClass, std::move(message));
}

Error SqliteError(sqlite3* db) {
  if (!db) return SqliteError(SQLITE_NOMEM, sqlite3_errstr(SQLITE_NOMEM));
  return SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

}  // namespace q7
