// The account database's functions as a loadable SQLite extension, so that
// any SQLite client reaches the account databases as the alert does:
//   sqlite3 ZKDATA_001_2026.db '.load /usr/lib/q7faalert/libq7sqlite_ext'
// and the SQLite ODBC driver through its LoadExt option.
#include "platform/database/account_functions.h"
#include "platform/error.h"

SQLITE_EXTENSION_INIT1

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(
    sqlite3* db, char** errorMessage, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  try {
    q7::RegisterAccountFunctions(db);
  } catch (const q7::Error& e) {
    if (errorMessage) *errorMessage = sqlite3_mprintf("%s", e.description().c_str());
    return SQLITE_ERROR;
  } catch (...) {
    return SQLITE_NOMEM;
  }
  return SQLITE_OK;
}
