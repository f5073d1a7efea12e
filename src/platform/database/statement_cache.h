#pragma once
// The prepared statements of one SQLite connection, kept by the text that the
// caller passed, so that a statement run again and again (one insert per row
// of a million) is rewritten and compiled once. Bounded: beyond its capacity
// the statement used least recently is finalised.
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace q7 {

// `sql` rewritten for SQLite (dialect.h) and prepared with `flags`
// (sqlite3_prepare_v3); the caller finalises it. Throws Error with SQLite's
// code and message when it does not compile, and SQLITE_ERROR when the text
// holds a NUL, no statement or more than one.
sqlite3_stmt* PrepareStatement(sqlite3* db, const std::string& sql, unsigned int flags);

class StatementCache {
 public:
  StatementCache(sqlite3* db, size_t capacity);
  ~StatementCache();
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The statement for `sql`, owned by the cache and valid until the next call;
  // the caller resets it and clears its bindings when done. A new text is
  // rewritten for SQLite (dialect.h) and prepared. Throws Error with
  // SQLite's code and message when it does not compile, and SQLITE_ERROR when
  // the text holds no statement or more than one.
  sqlite3_stmt* Get(const std::string& sql);

 private:
  struct Entry {
    std::string sql;
    sqlite3_stmt* statement;
  };

  void EvictBeyondCapacity();

  sqlite3* db_;
  size_t capacity_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

}  // namespace q7
