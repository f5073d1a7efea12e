/*
 * Builds SQLite files in a fresh temporary folder and lets tests write and query them. Exec and
 * Rows each open the named database, do their work and close it again, so nothing but the files
 * carries state from one call to the next. The constructor relies on this: its first Exec on a
 * name also creates that database.
 */
#include "suite/suite_databases.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace q7::test {
namespace {

// sqlite3_close refuses while statements are open, so a Stmt must be declared after its Db and
// thus be destroyed first.
struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStmt {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Stmt = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

// Copies SQLite's message into the exception before unwinding closes `db`; call it before anything
// else uses the handle.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

std::string ReadSchema(const std::string& file) {
  std::ifstream in(std::filesystem::path(Q7_SOURCE_DIR) / "schema" / file);
  // Without this check an unreadable file would pass as an empty schema.
  if (!in) throw std::runtime_error("cannot read schema/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Db OpenDb(const std::filesystem::path& path) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
  // Owned before the result is checked, since SQLite usually hands out a handle even when opening
  // fails, and it must be closed.
  Db db(raw);
  if (rc != SQLITE_OK) Fail(raw, "open " + path.string());
  return db;
}

Stmt Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) Fail(db, sql);
  return Stmt(raw);
}

}  // namespace

SuiteDatabases::SuiteDatabases() {
  // mkdtemp overwrites the six X's in place, so the pattern has to be a modifiable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "q7suite-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  Exec(kSystem, ReadSchema("system.sql"));
  Exec(kAccount, ReadSchema("account.sql"));
}

SuiteDatabases::~SuiteDatabases() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ignored);
}

std::string SuiteDatabases::ServerText() const {
  return "Provider=SQLite;Data Source=" + dir_.string() + ";";
}

std::string SuiteDatabases::AccountConnectionText() const {
  return ServerText() + "Initial CATALOG=" + kAccount;
}

void SuiteDatabases::Exec(const std::string& name, const std::string& sql,
                          const std::vector<std::string>& params) const {
  Db db = OpenDb(dir_ / (name + ".db"));
  if (params.empty()) {
    if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      Fail(db.get(), sql);
    }
    return;
  }
  Stmt stmt = Prepare(db.get(), sql);
  for (size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1, so params[0] goes to the first "?".
    sqlite3_bind_text(stmt.get(), static_cast<int>(i + 1), params[i].c_str(),
                      static_cast<int>(params[i].size()), SQLITE_TRANSIENT);
  }
  if (sqlite3_step(stmt.get()) != SQLITE_DONE) Fail(db.get(), sql);
}

std::vector<std::vector<std::string>> SuiteDatabases::Rows(const std::string& name,
                                                           const std::string& sql) const {
  Db db = OpenDb(dir_ / (name + ".db"));
  Stmt stmt = Prepare(db.get(), sql);
  std::vector<std::vector<std::string>> rows;
  int rc;
  // `rc` outlives the loop to tell the normal end, SQLITE_DONE, from an error that stopped the
  // query midway.
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    std::vector<std::string>& row = rows.emplace_back();
    for (int c = 0; c < sqlite3_column_count(stmt.get()); ++c) {
      const auto* text = sqlite3_column_text(stmt.get(), c);
      row.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
    }
  }
  if (rc != SQLITE_DONE) Fail(db.get(), sql);
  return rows;
}

}  // namespace q7::test
