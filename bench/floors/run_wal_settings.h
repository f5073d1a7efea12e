#pragma once
// The settings a run gives its databases, for a floor to use the same: a
// schema in WAL mode gets synchronous=NORMAL (syncs at checkpoints only), and
// the connection checkpoints every 10,000 pages instead of SQLite's 1,000.
#include <sqlite3.h>
#include <strings.h>

#include <string>

namespace q7::bench {

inline bool InWalMode(sqlite3* db, const std::string& schema) {
  sqlite3_stmt* statement = nullptr;
  bool wal = false;
  if (sqlite3_prepare_v2(db, ("PRAGMA " + schema + ".journal_mode").c_str(), -1, &statement,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    wal = mode && strcasecmp(mode, "wal") == 0;
  }
  sqlite3_finalize(statement);
  return wal;
}

// Call after ATTACH, as the run does.
inline void UseTheRunsSettings(sqlite3* db) {
  for (const char* schema : {"main", "ZKSystem"}) {
    // A schema that is not attached reads as not in WAL mode.
    if (InWalMode(db, schema)) {
      sqlite3_exec(db, (std::string("PRAGMA ") + schema + ".synchronous=NORMAL").c_str(), nullptr,
                   nullptr, nullptr);
    }
  }
  sqlite3_wal_autocheckpoint(db, 10000);
}

}  // namespace q7::bench
