#pragma once
// The prepared statements of one ODBC connection, kept by their text, so that
// a statement run again and again (one insert per message) is prepared once.
// Bounded: beyond its capacity the statement used least recently is freed.
#include <sql.h>

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/database/odbc_statement.h"

namespace q7 {

class OdbcStatementCache {
 public:
  explicit OdbcStatementCache(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

  // How a text is changed before it is prepared; null: not at all.
  using Rewrite = std::string (*)(std::string_view);

  // The statement for `sql`, prepared on `connection` when it is new (as
  // `rewrite` makes it); owned by the cache and valid until the next call.
  // Throws the driver's error.
  OdbcStatement& Get(SQLHDBC connection, const std::string& sql, int timeoutS,
                     const OdbcErrorContext& context, Rewrite rewrite);
  void Clear();

 private:
  struct Entry {
    std::string sql;
    std::unique_ptr<OdbcStatement> statement;
  };

  size_t capacity_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace q7
