/*
 * Turns megabytes into SQLite's heap limit, in 64 bits because 2048 MB overflows 32.
 */
#include "platform/database/sqlite_memory.h"

#include <sqlite3.h>

#include <cstdint>

namespace q7 {

void BoundSqliteMemory(const Settings& settings) {
  sqlite3_hard_heap_limit64(int64_t{settings.database.max_memory_mb} * 1024 * 1024);
}

}  // namespace q7
