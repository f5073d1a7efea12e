#pragma once
// SQLite's result codes in the database layer's table of error classes
// (database_errors.h). Every error that the SQLite driver raises goes through
// here, so that none carries SQLite's own small numbers (SQLITE_ERROR is 1,
// which a host reads as "sent"). The description stays SQLite's text.
#include <string>
#include <string_view>

#include "platform/database/database_errors.h"

struct sqlite3;

namespace q7 {

// The class of an (extended) SQLite result code; `message` is SQLite's text
// for it, which tells an arithmetic overflow from other SQLITE_ERRORs.
DatabaseErrorClass SqliteErrorClass(int resultCode, std::string_view message = {});

// The error for `resultCode` with `message`.
Error SqliteError(int resultCode, std::string message);

// The error of the last failing call on `db`, with SQLite's message. A null
// `db` (an open that could not even allocate a handle) is out of memory.
Error SqliteError(sqlite3* db);

}  // namespace q7
