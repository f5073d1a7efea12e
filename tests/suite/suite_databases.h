#pragma once
// A temporary folder holding a system database (ZKSystem.db) and the account
// database of account 001, year 2026 (ZKDATA_001_2026.db), both made from the
// shipped schema files; removed again with the object. Reads and writes go
// through SQLite itself, beside the system's own database layer.
#include <filesystem>
#include <string>
#include <vector>

namespace q7::test {

class SuiteDatabases {
 public:
  static constexpr const char* kSystem = "ZKSystem";
  static constexpr const char* kAccount = "ZKDATA_001_2026";

  SuiteDatabases();
  ~SuiteDatabases();
  SuiteDatabases(const SuiteDatabases&) = delete;
  SuiteDatabases& operator=(const SuiteDatabases&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // "Provider=SQLite;Data Source=DIR;", the form of a request's AppServer.
  std::string ServerText() const;
  // The connection text of the account database.
  std::string AccountConnectionText() const;

  // Runs `sql` on database `name` with `params` bound as texts to its "?"s
  // (or, without params, any number of statements). Throws on any error.
  void Exec(const std::string& name, const std::string& sql,
            const std::vector<std::string>& params = {}) const;
  // Every row of a query, each value as text; NULL reads "<null>".
  std::vector<std::vector<std::string>> Rows(const std::string& name,
                                             const std::string& sql) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace q7::test
