#include "platform/database/statement_cache.h"

#include <sqlite3.h>

#include "platform/database/sqlite_errors.h"
#include "platform/database/dialect.h"
#include "platform/error.h"

namespace q7 {
namespace {

// Whether the text after a statement holds only blanks and comments.
bool IsOnlyTrivia(const char* tail) {
  std::string_view rest(tail);
  while (!rest.empty()) {
    const char c = rest.front();
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == ';') {
      rest.remove_prefix(1);
    } else if (rest.starts_with("--")) {
      const size_t end = rest.find('\n');
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    } else if (rest.starts_with("/*")) {
      const size_t end = rest.find("*/", 2);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

sqlite3_stmt* PrepareStatement(sqlite3* db, const std::string& sql, unsigned int flags) {
  // SQLite would stop reading at a NUL and never see what follows it.
  if (sql.find('\0') != std::string::npos) {
    throw SqliteError(SQLITE_ERROR, "the statement text holds a NUL character");
  }
  const std::string rewritten = DialectOf(SqlDialect::kSqlite).rewrite(sql);
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db, rewritten.c_str(), static_cast<int>(rewritten.size() + 1),
                                    flags, &statement, &tail);
  if (rc != SQLITE_OK) throw SqliteError(db);
  if (!statement) throw SqliteError(SQLITE_ERROR, "the statement text holds no statement");
  // One statement per call: a second one behind it, such as one that arrived
  // in a condition taken from a request, is refused rather than ignored or run.
  if (tail && !IsOnlyTrivia(tail)) {
    sqlite3_finalize(statement);
    throw SqliteError(SQLITE_ERROR, "the statement text holds more than one statement");
  }
  return statement;
}

StatementCache::StatementCache(sqlite3* db, size_t capacity)
    : db_(db), capacity_(capacity > 0 ? capacity : 1) {}

StatementCache::~StatementCache() {
  for (Entry& entry : entries_) sqlite3_finalize(entry.statement);
}

sqlite3_stmt* StatementCache::Get(const std::string& sql) {
  // The same statement as the last one, as in a loop of inserts: no hashing.
  if (!entries_.empty() && entries_.front().sql == sql) return entries_.front().statement;
  auto found = index_.find(std::string_view(sql));
  if (found != index_.end()) {
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->statement;
  }
  sqlite3_stmt* statement = PrepareStatement(db_, sql, SQLITE_PREPARE_PERSISTENT);
  entries_.push_front(Entry{sql, statement});
  index_.emplace(std::string_view(entries_.front().sql), entries_.begin());
  EvictBeyondCapacity();
  return statement;
}

void StatementCache::EvictBeyondCapacity() {
  while (entries_.size() > capacity_) {
    Entry& oldest = entries_.back();
    index_.erase(std::string_view(oldest.sql));
    sqlite3_finalize(oldest.statement);
    entries_.pop_back();
  }
}

}  // namespace q7
