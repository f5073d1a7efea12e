#pragma once
// SQLite's fts3_tokenizer(name) answers the address of a tokenizer's methods
// and fts3_tokenizer(name, pointer) installs any address as one: a statement
// that reaches the function learns where a library lies and can have the
// engine call through a pointer of its choosing, and its error for an
// unknown name repeats the name, a row's value when a column is passed.
// Debian's SQLite allows both forms on every new connection. The full-text
// tables do not need the function: their built-in tokenizers keep working.
struct sqlite3;

namespace q7 {

// Turns the pointer forms off on `db` (SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER)
// and replaces both forms of the function by one that fails with a fixed
// text, whatever its arguments. Throws Error with SQLite's code when the
// connection keeps them.
void TurnFts3TokenizerOff(sqlite3* db);

}  // namespace q7
