#pragma once
// The embedded engine behind "Provider=SQLite". The connection text
//   Provider=SQLite;Data Source=DIR;Initial Catalog=NAME
// opens DIR/NAME.db for reading and writing, and attaches DIR/ZKSystem.db as
// the schema ZKSystem, so that the system database's tables are reached
// through the account connection as ZKSystem..table. Neither file is ever
// created: a missing one fails the open with SQLite's error.
//
// The catalog ZKSystem (in any letter case) is the system database itself: an
// empty in-memory database stands in as the main schema and DIR/ZKSystem.db is
// attached as ZKSystem, so its tables resolve both unqualified and as
// ZKSystem.table, over one file handle. (New tables that such a connection
// creates unqualified land in the in-memory schema: qualify them.)
//
// NAME is a plain file name: not empty, not "." or "..", without "/", "\",
// ":" or NUL. Anything else, a missing Initial Catalog and a missing Data
// Source fail with Error 3001. Every connection also gets the account
// database's functions (account_functions.h), waits up to
// Settings::database.busy_timeout_ms for a locked database, and can attach no
// further database. A database in WAL mode (init makes the system database
// so) is synced with synchronous=NORMAL. Every error is numbered by its class
// (sqlite_errors.h).
#include <memory>

#include "platform/database/driver.h"

namespace q7 {

class SqliteDriver : public Driver {
 public:
  std::unique_ptr<DriverSession> Open(const ConnectionProperties& properties,
                                      const Settings& settings,
                                      const StopRequest& stop) override;
};

}  // namespace q7
