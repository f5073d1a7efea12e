// The account database's functions as a loadable SQLite extension, so that
// any SQLite client reaches the account databases as the alert does:
//   sqlite3 ZKDATA_001_2026.db '.load /usr/lib/q7faalert/libq7sqlite_ext'
// and the SQLite ODBC driver through its LoadExt option. It also turns the
// pointer forms of fts3_tokenizer off on the connection that loads it, as on
// the alert's own connections (fts3_tokenizer_off.h).
#include "platform/database/account_functions.h"
#include "platform/database/fts3_tokenizer_off.h"
#include "platform/error.h"

SQLITE_EXTENSION_INIT1

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(
    sqlite3* db, char** errorMessage, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  try {
    q7::TurnFts3TokenizerOff(db);
    q7::RegisterAccountFunctions(db);
  } catch (const q7::Error& e) {
    if (errorMessage) *errorMessage = sqlite3_mprintf("%s", e.description().c_str());
    return SQLITE_ERROR;
  } catch (...) {
    return SQLITE_NOMEM;
  }
  return SQLITE_OK;
}
