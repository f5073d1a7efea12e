#include "platform/database/fts3_tokenizer_off.h"

#include <sqlite3.h>

#include "platform/database/sqlite_errors.h"

namespace q7 {
namespace {

void Unavailable(sqlite3_context* context, int /*argc*/, sqlite3_value** /*argv*/) {
  sqlite3_result_error(context, "fts3_tokenizer is not available on this connection", -1);
}

}  // namespace

void TurnFts3TokenizerOff(sqlite3* db) {
  int enabled = 1;
  const int rc = sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, &enabled);
  if (rc != SQLITE_OK) throw SqliteError(rc, "fts3_tokenizer cannot be turned off");
  if (enabled != 0) throw SqliteError(SQLITE_ERROR, "fts3_tokenizer stays on");
  // SQLite looks a function up by its name and argument count: both counts
  // that the full-text module registers are replaced.
  for (int argumentCount : {1, 2}) {
    const int replaced = sqlite3_create_function_v2(db, "fts3_tokenizer", argumentCount,
                                                    SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                                    &Unavailable, nullptr, nullptr, nullptr);
    if (replaced != SQLITE_OK) throw SqliteError(replaced, "fts3_tokenizer cannot be replaced");
  }
}

}  // namespace q7
