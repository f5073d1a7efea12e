/*
 * Finds prepared statements by their text before rewriting, through a hash index into a list
 * ordered by last use.
 */
#include "platform/database/odbc_statement_cache.h"

namespace q7 {

OdbcStatement& OdbcStatementCache::Get(SQLHDBC connection, const std::string& sql, int timeoutS,
                                       const OdbcErrorContext& context, Rewrite rewrite) {
  auto found = index_.find(sql);
  if (found != index_.end()) {
    // Splicing keeps list iterators valid, so the index entry needs no update.
    entries_.splice(entries_.begin(), entries_, found->second);
    return *found->second->statement;
  }
  auto statement = std::make_unique<OdbcStatement>(connection, rewrite ? rewrite(sql) : sql,
                                                   timeoutS, context);
  entries_.push_front(Entry{sql, std::move(statement)});
  index_.emplace(sql, entries_.begin());
  while (entries_.size() > capacity_) {
    // The index goes first, as its key is read from the entry that pop_back destroys.
    index_.erase(entries_.back().sql);
    entries_.pop_back();
  }
  return *entries_.front().statement;
}

void OdbcStatementCache::Clear() {
  index_.clear();
  entries_.clear();
}

}  // namespace q7
