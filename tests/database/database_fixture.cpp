/*
 * Builds and removes the databases on disk that the tests open. TempFolder makes a uniquely named
 * directory and deletes it when destroyed; TwoDatabases fills one with an account file and
 * ZKSystem.db through CreateDatabase. Failures to create are thrown, so a test does not go on with
 * half a fixture.
 */
#include "database_fixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace q7::test {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "q7db-XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void CreateDatabase(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot create " + file.string());
  }
  char* message = nullptr;
  // Setting user_version makes SQLite write a header, so the file is a real database even when
  // `sql` is empty.
  const int rc = sqlite3_exec(db, ("PRAGMA user_version = 1;" + sql).c_str(), nullptr, nullptr, &message);
  const std::string error = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("fixture SQL failed: " + error);
}

std::string ConnectionText(const std::filesystem::path& folder, const std::string& catalog) {
  return "Provider=SQLite;Data Source=" + folder.string() + ";Initial CATALOG=" + catalog;
}

TwoDatabases::TwoDatabases() {
  CreateDatabase(folder.path() / (catalog + ".db"),
                 "CREATE TABLE acc(v TEXT); INSERT INTO acc VALUES ('account');");
  CreateDatabase(folder.path() / "ZKSystem.db",
                 "CREATE TABLE sys(v TEXT); INSERT INTO sys VALUES ('system');");
}

}  // namespace q7::test
