#pragma once
// Included before every source of the loadable extension: SQLite's functions
// are then reached through the table that the loading SQLite hands over, so
// the account functions' own code runs inside any SQLite client, whichever
// copy of SQLite it carries.
#include <sqlite3ext.h>

SQLITE_EXTENSION_INIT3
