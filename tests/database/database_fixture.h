#pragma once
// Databases on disk for the tests: a fresh folder per test, files created
// with SQLite directly (the driver itself never creates one), and the
// connection text that opens them.
#include <filesystem>
#include <string>

#include "platform/settings.h"

namespace q7::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Creates `file` and runs `sql` (any number of statements) on it.
void CreateDatabase(const std::filesystem::path& file, const std::string& sql = "");

// "Provider=SQLite;Data Source=<folder>;Initial CATALOG=<catalog>"
std::string ConnectionText(const std::filesystem::path& folder, const std::string& catalog);

// An account database ZKDATA_001_2009.db and the system database beside it,
// each with one small table: acc(v) holding 'account', sys(v) holding 'system'.
struct TwoDatabases {
  TempFolder folder;
  Settings settings;
  std::string catalog = "ZKDATA_001_2009";
  TwoDatabases();
  std::string Text() const { return ConnectionText(folder.path(), catalog); }
};

}  // namespace q7::test
