/*
 * Collects the file path of each schema on a connection and appends the paths to an error's
 * description, leaving its number alone.
 */
#include "platform/database/sqlite_files.h"

#include <sqlite3.h>

#include <vector>

namespace q7 {
namespace {

bool ConcernsAFile(int resultCode) {
  // The low byte is the primary code: SQLITE_IOERR_READ, 266, becomes 10, SQLITE_IOERR.
  switch (resultCode & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_PERM:
      return true;
    default:
      return false;
  }
}

}  // namespace

Error NamingFiles(Error error, int resultCode, sqlite3* db) {
  if (!db || !ConcernsAFile(resultCode)) return error;
  std::vector<std::string> all, readOnly;
  for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i) {
    const char* file = sqlite3_db_filename(db, schema);
    if (!file || !*file) continue;  // in memory, or the temp schema
    all.emplace_back(file);
    if (sqlite3_db_readonly(db, schema) == 1) readOnly.emplace_back(file);
  }
  // Only a read-only error with a schema open read-only narrows the list; if none is, all files
  // are named.
  const bool pointed = (resultCode & 0xFF) == SQLITE_READONLY && !readOnly.empty();
  const std::vector<std::string>& named = pointed ? readOnly : all;
  if (named.empty()) return error;
  std::string files;
  for (const std::string& file : named) files += (files.empty() ? "" : ", ") + file;
  return Error(error.number(), error.description() + " (" + files + ")");
}

}  // namespace q7
