#pragma once
// What a SQLite data source reached through ODBC needs to serve the alert's
// statements as the SQLite driver's files do (see odbc_driver.h).
#include <string>

#include "platform/database/driver.h"

namespace q7 {

// Checks that `catalog` (when not empty) is the main database's file name
// without ".db" (Error 3001 otherwise), attaches ZKSystem.db of the same
// folder as ZKSystem unless a database of that name is attached (a missing
// file fails with the general error, naming the path), and gives the system
// database in WAL mode the SQLite driver's sync and checkpoint settings.
void PrepareSqliteSource(DriverSession& session, const std::string& catalog);

}  // namespace q7
