// Database errors as a host sees them: through the real program, each run that
// a database error ends answers with the number of the error's class (never
// the 0 or 1 of an outcome) and a description that names the cause.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <memory>

#include "fixtures/alert_fixture.h"
#include "cli/database_files.h"
#include "fixtures/host_run.h"
#include "platform/database/database_errors.h"

namespace q7::test {
namespace {

// The exit code of the wrapper below when this machine lets it mount nothing.
constexpr int kCannotMount = 97;

// Holds the write lock of a database file while it lives; readers may read.
class WriteLock {
 public:
  explicit WriteLock(const std::string& path) {
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE; DELETE FROM UA_AccountInfo WHERE 0;", nullptr,
                           nullptr, nullptr) == SQLITE_OK;
  }
  ~WriteLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  bool locked() const { return locked_; }

 private:
  sqlite3* db_ = nullptr;
  bool locked_ = false;
};

enum class Fault {
  kFilterOfBlanks,
  kNoSettingsTable,
  kBookValueText,
  kSystemLocked,
  kReadOnlyFolder,
  kReadOnlySystemFile,
  kSystemNotADatabase,
};

struct Case {
  const char* what;
  Fault fault;
  int32_t number;
  const char* named;  // in the description
  const char* onStderr = "";  // in the set-up line on stderr
};

class RunErrorsTest : public AlertFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    AddOperator("u1", "Lee", nullptr, nullptr);
    AddExpiringAsset(1, "C1", "Desk");
    std::ofstream(dir_ + "/settings.toml") << "[resources]\ndir = \"" << Q7_SOURCE_DIR
                                           << "/resources\"\n[database]\nbusy_timeout_ms = 50\n";
  }

  HostOutcome RunWith(const std::string& filter, const CommandWords& prefix = {}) {
    RequestParts requestParts;
    requestParts.object = "all=\"checked\" filter=\"" + filter + "\"";
    std::ofstream(dir_ + "/request.xml") << Request(requestParts);
    return RunHost(dir_, Words("alert request.xml --config settings.toml"), "", prefix);
  }

  // Runs the program with the data folder read-only: a read-only mount of it
  // in a mount namespace of the program's own.
  HostOutcome RunOnReadOnlyFolder() { return RunOnReadOnly(dir_); }
  // The same for one file: as a system database left owned by another user.
  HostOutcome RunOnReadOnly(const std::string& path) {
    return RunWith("", {"unshare", "-m", "--propagation", "private", "sh", "-c",
                        "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" \"$0\" || exit " +
                            std::to_string(kCannotMount) + "; exec \"$@\"",
                        path});
  }
};

TEST_P(RunErrorsTest, AnswersWithTheNumberOfTheErrorsClassAndNamesTheCause) {
  const Case& c = GetParam();
  HostOutcome o;
  switch (c.fault) {
    case Fault::kFilterOfBlanks: o = RunWith("   "); break;
    case Fault::kNoSettingsTable:
      AccountSql("DROP TABLE accinformation");
      o = RunWith("");
      break;
    case Fault::kBookValueText:
      AccountSql("UPDATE fa_Cards SET dblBV = 'n/a'");
      o = RunWith("");
      break;
    case Fault::kSystemLocked: {
      WriteLock lock(SystemDatabasePath(dir_));
      ASSERT_TRUE(lock.locked());
      o = RunWith("");
      break;
    }
    case Fault::kReadOnlyFolder:
      o = RunOnReadOnlyFolder();
      if (o.exitCode == kCannotMount) GTEST_SKIP() << "this machine lets the test mount nothing";
      break;
    case Fault::kReadOnlySystemFile:
      o = RunOnReadOnly(SystemDatabasePath(dir_));
      if (o.exitCode == kCannotMount) GTEST_SKIP() << "this machine lets the test mount nothing";
      break;
    case Fault::kSystemNotADatabase:
      std::ofstream(SystemDatabasePath(dir_), std::ios::trunc) << "not a database, but long enough to be read as one";
      for (const char* side : {"-wal", "-shm"}) std::remove((SystemDatabasePath(dir_) + side).c_str());
      o = RunWith("");
      break;
  }
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(Attribute(o.out, "success"), std::to_string(c.number)) << o.out;
  EXPECT_NE(Attribute(o.out, "description").find(c.named), std::string::npos) << o.out;
  if (c.fault == Fault::kReadOnlySystemFile) {
    EXPECT_NE(Attribute(o.out, "description").find(SystemDatabasePath(dir_)), std::string::npos)
        << "the file is named: " << o.out;
    EXPECT_EQ(Attribute(o.out, "description").find(AccountDatabasePath(dir_, "001", "2026")),
              std::string::npos)
        << "and only that file: " << o.out;
  }
  // A connection that did not open answers ADO's fixed text; why is told on
  // stderr, never to the suite's host.
  if (c.fault == Fault::kSystemNotADatabase) {
    EXPECT_EQ(Attribute(o.out, "description").find(dir_), std::string::npos) << o.out;
    EXPECT_NE(o.err.find("set-up: the account connection to ZKDATA_001_2026 did not open: system "
                         "database " + SystemDatabasePath(dir_) + ": file is not a database"),
              std::string::npos)
        << o.err;
  }
  EXPECT_NE(o.err.find(c.onStderr), std::string::npos) << o.err;
}

INSTANTIATE_TEST_SUITE_P(
    DatabaseFaults, RunErrorsTest,
    ::testing::Values(
        // The filter's statement carries request text: the engine's words go
        // to stderr, the result carries a fixed text. A filter of blanks is
        // appended as it is, and the database refuses it.
        Case{"FilterOfBlanksOnly", Fault::kFilterOfBlanks, errnum::kDbCommandText,
             "The recipient filter failed in the database", "syntax error"},
        Case{"AccountDatabaseWithoutAccinformation", Fault::kNoSettingsTable,
             errnum::kDbCommandText, "no such table: accinformation"},
        Case{"BookValueThatIsNoNumber", Fault::kBookValueText, errnum::kDbConversion,
             "cannot convert text that is no number to decimal"},
        Case{"SystemDatabaseLockedByAnotherWriter", Fault::kSystemLocked, errnum::kDbBusy,
             "database is locked"},
        // The system database is in WAL mode, which a connection cannot read
        // where it may not create the WAL index: the connection does not open,
        // the first statement's error is ADO's, and stderr says why.
        Case{"DataFolderReadOnly", Fault::kReadOnlyFolder, errnum::kObjectClosed,
             "Operation is not allowed when the object is closed.", "unable to open database file"},
        // The account database and the folder are writable, the system
        // database file is not: the purge fails, and names the file.
        Case{"SystemDatabaseFileReadOnly", Fault::kReadOnlySystemFile, errnum::kDbGeneral,
             "attempt to write a readonly database ("},
        Case{"SystemDatabaseThatIsNoDatabase", Fault::kSystemNotADatabase, errnum::kObjectClosed,
             "Operation is not allowed when the object is closed.", "file is not a database"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.what); });

}  // namespace
}  // namespace q7::test
