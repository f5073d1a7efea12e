// No connection text of a request makes the driver manager or a driver load
// a library: each text below names the marker library, whose loading would
// leave a file, in another way.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "database/caught_error.h"
#include "database/database_fixture.h"
#include "odbc/odbc_test_config.h"
#include "platform/database/connection.h"

namespace q7 {
namespace {

using test::CaughtError;

// The path contains a slash, so dlopen opens this very file and does not search the library
// folders.
const std::string kMarkerLibrary = std::string(Q7_BUILD_DIR) + "/libq7test_marker.so";

class CodeLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::OdbcTestConfig::DriversInstalled()) GTEST_SKIP() << "the ODBC drivers are not installed";
    source_ = config_.AddSqliteSource("Q7Account", AccountFile());
    marker_ = (dbs_.folder.path() / "loaded").string();
    // Set in the environment of the test process, so that it holds for a load made here by a
    // driver as well as for one in a forked child.
    setenv("Q7_MARKER_FILE", marker_.c_str(), 1);
  }
  void TearDown() override { unsetenv("Q7_MARKER_FILE"); }

  std::string AccountFile() const { return (dbs_.folder.path() / (dbs_.catalog + ".db")).string(); }

  test::TwoDatabases dbs_;
  test::OdbcTestConfig& config_ = test::OdbcTestConfig::Fresh();
  std::string source_;
  std::string marker_;
};

// The marker tells a load: a child process that loads the library leaves it.
TEST_F(CodeLoadTest, TheMarkerShowsALoad) {
  // The load happens in a child because dlopen on a library already in the process only raises its
  // reference count: loaded here, it could leave no file when a later test loads it again. _exit
  // keeps the child from running the test program's exit handlers.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(dlopen(kMarkerLibrary.c_str(), RTLD_NOW) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dlerror();
  EXPECT_TRUE(std::filesystem::exists(marker_));
}

TEST_F(CodeLoadTest, NoRequestLoadsALibrary) {
  const std::string lib = kMarkerLibrary;
  // The file name without its folder, libq7test_marker.so; one text below also cuts the last three
  // characters, giving libq7test_marker, for a search that adds the suffix itself.
  const std::string bare = std::filesystem::path(lib).filename().string();
  const std::string dsn = "Provider=MSDASQL;DSN=" + source_ + ";";
  // Reduced to 0x3B, it would split a value such as the one after UID= and turn the rest into a
  // LoadExt keyword of its own.
  const std::string lamda = "\xC4\xBB";  // U+013B: ";" once cut to its low byte
  // The library is named through LoadExt in two spellings, through LoadExt hidden inside another
  // value, and through Driver as a path, in braces, as a bare name, beside a DSN and under
  // SQLOLEDB.
  const std::string texts[] = {
      dsn + "LoadExt=" + lib,
      dsn + "loadext=" + lib + ";Initial Catalog=" + dbs_.catalog,
      dsn + "Database=" + AccountFile() + lamda + "LoadExt=" + lib,
      dsn + "UID=sa" + lamda + "LoadExt=" + lib,
      dsn + "PWD=x" + lamda + "loadext=" + lib,
      "Provider=MSDASQL;DSN=" + source_ + lamda + "LoadExt=" + lib,
      dsn + "Driver=" + lib,
      "Provider=MSDASQL;Driver=" + lib,
      "Provider=MSDASQL;Driver={" + lib + "}",
      "Provider=MSDASQL;Driver=" + bare,
      "Provider=MSDASQL;Driver=" + bare.substr(0, bare.size() - 3),
      "Provider=MSDASQL;Driver=Q7SQLite;Database=" + AccountFile() + ";LoadExt=" + lib,
      "Provider=SQLOLEDB;Data Source=127.0.0.1;User ID=sa" + lamda + "Driver=" + lib,
      "Provider=SQLOLEDB;Data Source=127.0.0.1;Driver=" + lib,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Connection cn(dbs_.settings);
    cn.SetConnectionString(text);
    // The exact number matters: it says that the text itself was refused, whereas a general
    // database error could also follow an attempt to load the library.
    EXPECT_EQ(CaughtError([&] { cn.Open(); }).number(), errnum::kBadConnectionString);
    EXPECT_EQ(cn.State(), kStateClosed);
    EXPECT_FALSE(std::filesystem::exists(marker_));
    // The expectations above do not stop the loop, so a marker left by one text is removed before
    // it can fail the next.
    std::filesystem::remove(marker_);
  }
}

// Nor does one make a database file where it says.
TEST_F(CodeLoadTest, NoRequestMakesADatabaseFile) {
  // The file lies beside the account database, where a catalog called "made" would have its .db
  // file; two texts below name it only by that catalog.
  const std::string made = (dbs_.folder.path() / "made.db").string();
  const std::string texts[] = {
      "Provider=MSDASQL;Driver=Q7SQLite;Database=" + made,
      "Provider=MSDASQL;Driver={Q7SQLite};Database=" + made + ";NoCreat=0",
      "Provider=MSDASQL;DSN=" + source_ + ";Database=" + made + ";NoCreat=0",
      "Provider=MSDASQL;DSN=" + source_ + ";NoCreat=0;Initial Catalog=made",
      "Provider=MSDASQL;Driver=Q7SQLite;Initial Catalog=made",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Connection cn(dbs_.settings);
    cn.SetConnectionString(text);
    // Here the error may be of any kind. The file is looked for as well, because an open can fail
    // after it has already created one.
    EXPECT_NE(CaughtError([&] { cn.Open(); }).number(), 0);
    EXPECT_FALSE(std::filesystem::exists(made));
    std::filesystem::remove(made);
  }
}

}  // namespace
}  // namespace q7
