#pragma once
// The memory that SQLite may take in this process. SQLite has no heap limit
// per connection; each connection's longest value is bounded by the driver
// (sqlite_driver.h), and a program whose SQLite connections are those of one
// run (the command-line host) bounds SQLite's whole heap here: an allocation
// beyond it fails the statement with "out of memory" (the general class),
// never the process. A library inside another program's process must not
// call this: the bound would hold for that program's own SQLite use too.
#include "platform/settings.h"

namespace q7 {

// Sets SQLite's hard heap limit to Settings::database.max_memory_mb.
void BoundSqliteMemory(const Settings& settings);

}  // namespace q7
