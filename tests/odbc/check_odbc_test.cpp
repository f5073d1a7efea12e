// `q7faalert check` once through the SQLite driver and once through
// Provider=MSDASQL (unixODBC, the SQLite ODBC driver, the project's SQLite
// extension) on the same files: the check's statements pass both routes and
// find the same rows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "fixtures/alert_fixture.h"
#include "fixtures/host_run.h"
#include "cli/database_files.h"
#include "cli/run_lock.h"
#include "odbc/odbc_test_config.h"

namespace q7::test {
namespace {

// Starts the host program on a settings file and a request written into the fixture's directory,
// and judges it by exit code and output. SetUp registers an SQLite data source for account 001's
// 2026 database and keeps its connection string in odbcText_. One test sends the same request by
// both routes and compares the results; the other holds the run lock itself while an alert comes
// in through ODBC.
class CheckOdbcTest : public AlertFixture {
 protected:
  void SetUp() override {
    // Comes before any other setup; a skip here also keeps the test body from running.
    if (!OdbcTestConfig::DriversInstalled()) GTEST_SKIP() << "the ODBC drivers are not installed";
    OdbcTestConfig& config = OdbcTestConfig::Fresh();
    AlertFixture::SetUp();
    odbcText_ = "Provider=MSDASQL;DSN=" +
                config.AddSqliteSource("Q7Check", AccountDatabasePath(dir_, "001", "2026")) + ";";
    std::ofstream(dir_ + "/settings.toml")
        << "[resources]\ndir = \"" << Q7_SOURCE_DIR << "/resources\"\n";
  }

  // Overwrites request.xml on each call, so two checks differ only in their connection string.
  HostOutcome Check(const std::string& connString) {
    RequestParts parts;
    parts.connString = connString;
    parts.notify = "mail=\"checked\" sms=\"checked\" infocenter=\"checked\"";
    parts.communication = "<Sms server=\"file:" + dir_ + "/sms\"/>";
    std::ofstream(dir_ + "/request.xml") << Request(parts);
    return RunHost(dir_, "check request.xml --config settings.toml");
  }

  std::string odbcText_;
};

TEST_F(CheckOdbcTest, BothRoutesFindTheSameRows) {
  AddOperator("u01", "Lee", "lee@example.org", "", "fr-FR");
  AddOperator("u02", "Wang", "wang@example.org", "13900000002", "zh-CN");
  // Role R1 holds the authority and has two members, of whom u10 has no Ua_User row; that gives
  // the UA_role finding.
  SystemSql("INSERT INTO ua_holdauth VALUES ('001', 2026, 'R1', 0, 'admin');"
            "INSERT INTO UA_role VALUES ('R1', 'u02'), ('R1', 'u10');");
  AddExpiringAsset(1, "C01", "Laptop");
  // Two depreciation rows for one card make the run list that asset twice, the first finding
  // expected below.
  AccountSql("INSERT INTO fa_DeprTransactions VALUES ('C01', 11, '1.00', '1.00'), "
             "('C01', 12, '1.00', '2.00');");
  const HostOutcome direct = Check(ConnString());
  const HostOutcome odbc = Check(odbcText_);
  EXPECT_EQ(direct.exitCode, 4) << direct.err;
  EXPECT_EQ(direct.out,
            "fa_DeprTransactions: card C01 has 2 rows, so the run lists the expiring asset 2 times\n"
            "operator u01: cUserHand is empty: no SMS to this operator\n"
            "operator u01: localeid \"fr-FR\" has no catalog of its own or of its language: the "
            "SMS and mail come in the default language\n"
            "UA_role: user u10, member of role R1 which holds the alert authority of account "
            "001, year 2026, has no Ua_User row: the run does not tell them\n");
  // Compared with the direct run, whose text was checked literally above, so any difference comes
  // from the route.
  EXPECT_EQ(odbc.exitCode, direct.exitCode) << odbc.err;
  EXPECT_EQ(odbc.out, direct.out);
}

// An alert through MSDASQL on SQLite data takes the run lock of the folder of
// the file its data source opens, as one through the SQLite driver does.
TEST_F(CheckOdbcTest, AnAlertThroughOdbcTakesTheRunLockOfItsFile) {
  AddOperator("u01", "Lee", "lee@example.org", "", "en-US");
  AddExpiringAsset(1, "C01", "Laptop");
  // Appended, so the resources section that SetUp wrote stays in force.
  std::ofstream(dir_ + "/settings.toml", std::ios::app) << "[database]\nbusy_timeout_ms = 100\n";
  RequestParts parts;
  parts.connString = odbcText_;
  std::ofstream(dir_ + "/request.xml") << Request(parts);
  // O_CREAT because no run has made the lock file yet. O_CLOEXEC keeps the descriptor out of
  // programs started from here, since an inherited copy would keep the lock held after the close
  // below.
  const int held = open(RunLockPath(dir_, "001", "2026").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  // LOCK_NB makes the test fail at once, not hang, if the lock is already taken.
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const HostOutcome locked = RunHost(dir_, "alert request.xml --config settings.toml");
  // Closing the descriptor releases the lock. The same request must then succeed, which shows that
  // the lock alone stopped the first run.
  close(held);
  EXPECT_EQ(locked.exitCode, 1) << locked.out << locked.err;
  EXPECT_NE(locked.err.find("error 70"), std::string::npos) << locked.err;
  const HostOutcome freed = RunHost(dir_, "alert request.xml --config settings.toml");
  EXPECT_EQ(freed.exitCode, 0) << freed.err;
  EXPECT_NE(freed.out.find("success=\"1\""), std::string::npos) << freed.out << freed.err;
}

}  // namespace
}  // namespace q7::test
