#pragma once
// Which database file an SQLite error concerns, for its description: SQLite
// says "attempt to write a readonly database" or "file is not a database"
// without naming the file, and a connection holds two (the account database
// and the attached system database).
#include <string>

#include "platform/error.h"

struct sqlite3;

namespace q7 {

// `error` with " (FILE)" appended when it is of a class that concerns a file
// (read-only, cannot open, I/O, full, corrupt, not a database, permission):
// for a read-only error the files opened read-only, else every file of `db`.
// Other errors pass unchanged.
Error NamingFiles(Error error, int resultCode, sqlite3* db);

}  // namespace q7
