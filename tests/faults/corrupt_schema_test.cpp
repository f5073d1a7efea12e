// A damaged schema whose names hold bytes that are not UTF-8: the engine
// quotes them in its message, which reaches stderr as valid UTF-8 (U+FFFD in
// their place). The result document stays valid UTF-8 too; for a connection
// that did not open it carries ADO's fixed text, not the engine's.
#include <sqlite3.h>

#include <filesystem>

#include "fault_fixture.h"
#include "cli/database_files.h"
#include "platform/text_codec.h"

namespace q7::test {
namespace {

class CorruptSchemaTest : public FaultFixture {};

void Damage(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string why = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << why;
}

TEST_F(CorruptSchemaTest, EngineTextWithBytesThatAreNotUtf8IsMadeValid) {
  const std::string data = dir_ + "/data";
  MakeData(data, 2, 1);
  struct Case {
    const char* name;
    std::string database;
  };
  for (const Case& c : {Case{"account database", AccountDatabasePath(data, "001", "2026")},
                        Case{"system database", SystemDatabasePath(data)}}) {
    SCOPED_TRACE(c.name);
    const std::string copy = c.database + ".whole";
    std::filesystem::copy_file(c.database, copy, std::filesystem::copy_options::overwrite_existing);
    Damage(c.database,
           "PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES "
           "('table', X'FF41C0', X'FF41C0', 0, 'not a statement');");
    const HostRun run = Run(WriteRun(data, dir_ + "/maildir"));
    std::filesystem::rename(copy, c.database);
    EXPECT_NE(run.err.find("\xEF\xBF\xBD"), std::string::npos) << run.out << run.err;
    EXPECT_EQ(ValidUtf8(run.out), run.out);
    EXPECT_EQ(ValidUtf8(run.err), run.err);
  }
}

}  // namespace
}  // namespace q7::test
