#include "platform/database/odbc_connection_text.h"

#include <gtest/gtest.h>

#include "database/caught_error.h"
#include "odbc/odbc_test_config.h"
#include "platform/database/connection_string.h"

namespace q7 {
namespace {

using test::CaughtError;

OdbcConnectionText Translate(const std::string& text, const Settings& settings) {
  return TranslateConnectionText(ParseConnectionString(text), settings);
}

// Settings that list the servers the texts below name.
Settings ListingServers() {
  Settings settings;
  // The entries cover a bare host, a host with a port and a host with an instance. The tests
  // expect names to match whatever their case, so DB1\suite admits db1\SUITE, and a bare db1 to
  // admit port 1433 but not 1434. localhost is what (local) turns into.
  settings.odbc.servers = {"db1", "10.0.0.5,1533", "DB1\\suite", "localhost", "db1,1500"};
  return settings;
}

// The MSDASQL texts name data sources and drivers of the test configuration.
class OdbcConnectionTextTest : public ::testing::Test {
 protected:
  // A skip leaves SetUp at once and the test body does not run, so no test sees an empty suite_.
  // The tests use the returned name, not the one passed in.
  void SetUp() override {
    if (!test::OdbcTestConfig::DriversInstalled()) GTEST_SKIP() << "the ODBC drivers are not installed";
    suite_ = config_.AddSqliteSource("Suite", "/srv/q7/ZKDATA_001_2026.db");
  }
  test::OdbcTestConfig& config_ = test::OdbcTestConfig::Fresh();
  std::string suite_;
};

TEST_F(OdbcConnectionTextTest, SqlServerTextsReachTheConfiguredDriver) {
  struct Case {
    std::string text;
    std::string odbc;
    std::string shownAs;
  };
  // Whole texts are compared, so the order of the pairs counts: Database follows Server even where
  // the request puts the catalog last. tcp:db1\SUITE,1433 loses its prefix, and its instance too
  // because a port is given, and becomes Server=db1,1433. Encrypt=yes turns into
  // Encryption=require for FreeTDS. The password a;b comes out as {a;b}, because a bare semicolon
  // would end the pair.
  const Case cases[] = {
      {"Provider=SQLOLEDB;Data Source=db1;User ID=sa;Password=pw;Initial Catalog=ZKDATA_001_2026",
       "Driver=FreeTDS;Server=db1;Database=ZKDATA_001_2026;UID=sa;PWD=pw;TDS_Version=7.4;",
       "server db1, database ZKDATA_001_2026"},
      {"Provider=SQLNCLI11;Data Source=10.0.0.5,1533;User ID=sa;Password=pw;",
       "Driver=FreeTDS;Server=10.0.0.5,1533;UID=sa;PWD=pw;TDS_Version=7.4;", "server 10.0.0.5,1533"},
      {"Provider=MSOLEDBSQL;Server=db1\\SUITE;UID=sa;PWD=pw;Encrypt=yes",
       "Driver=FreeTDS;Server=db1\\SUITE;UID=sa;PWD=pw;TDS_Version=7.4;Encryption=require;",
       "server db1\\SUITE"},
      {"Provider=SQLOLEDB;Data Source=tcp:db1\\SUITE,1433;User ID=sa;Password=pw",
       "Driver=FreeTDS;Server=db1,1433;UID=sa;PWD=pw;TDS_Version=7.4;", "server db1,1433"},
      {"Provider=SQLOLEDB;Data Source=(local);User ID=sa;Password=\"a;b\";Persist Security Info=False",
       "Driver=FreeTDS;Server=localhost;UID=sa;PWD={a;b};TDS_Version=7.4;", "server localhost"},
  };
  for (const Case& c : cases) {
    const OdbcConnectionText odbc = Translate(c.text, ListingServers());
    EXPECT_EQ(odbc.text, c.odbc) << c.text;
    EXPECT_EQ(odbc.shownAs, c.shownAs) << c.text;
    // The display name must not give the password away; for the last row, whose password is a;b,
    // the exact comparison above covers this.
    EXPECT_EQ(odbc.shownAs.find("pw"), std::string::npos);
  }
}

TEST_F(OdbcConnectionTextTest, DriverSettingPasswordSettingAndConnectTimeout) {
  Settings settings = ListingServers();
  settings.odbc.sqlserver_driver = "ODBC Driver 18 for SQL Server";
  settings.odbc.password = "from-settings";
  const OdbcConnectionText odbc =
      Translate("Provider=SQLOLEDB;Data Source=db1;User ID=q7;Connect Timeout=3;Encrypt=true", settings);
  EXPECT_EQ(odbc.text, "Driver=ODBC Driver 18 for SQL Server;Server=db1;UID=q7;PWD=from-settings;Encrypt=yes;");
  EXPECT_EQ(odbc.password, "from-settings");
  EXPECT_EQ(odbc.loginTimeoutS, 3);
  EXPECT_EQ(Translate("Provider=SQLOLEDB;Data Source=db1", settings).loginTimeoutS, 15);
  // 0 is not "for ever", and no login waits longer than a minute.
  EXPECT_EQ(Translate("Provider=SQLOLEDB;Data Source=db1;Connect Timeout=0", settings).loginTimeoutS, 1);
  EXPECT_EQ(Translate("Provider=SQLOLEDB;Data Source=db1;Connect Timeout=600", settings).loginTimeoutS, 60);
  EXPECT_EQ(Translate("Provider=MSDASQL;Driver=Q7Other;Connect Timeout=0", settings).loginTimeoutS, 1);
  // The text's own password stands above the setting's.
  EXPECT_EQ(Translate("Provider=SQLOLEDB;Data Source=db1;User ID=q7;Password=own", settings).password, "own");
}

TEST_F(OdbcConnectionTextTest, OdbcTextsNameTheSourceOrARegisteredDriver) {
  Settings settings;
  settings.odbc.password = "secret";
  // The catalog stays out of the text, and the settings' password is added because UID names a
  // user. The Driver text below has no UID, so it gets no PWD although the same setting is in
  // force.
  EXPECT_EQ(Translate("Provider=MSDASQL;DSN=" + suite_ + ";UID=q7;Initial Catalog=ZKDATA_001_2026", settings).text,
            "DSN=" + suite_ + ";UID=q7;PWD=secret;");
  const OdbcConnectionText driver = Translate("Provider=MSDASQL;Driver={Q7Other};Initial Catalog=a", settings);
  EXPECT_EQ(driver.text, "Driver=Q7Other;");
  EXPECT_EQ(driver.catalog, "a");
  EXPECT_EQ(driver.shownAs, "driver Q7Other");
}

TEST_F(OdbcConnectionTextTest, NothingInAValueBecomesAKeyword) {
  // Each value below would end its pair and start another if written plainly.
  const std::string refused[] = {
      "Provider=SQLOLEDB;Data Source=db1;User ID=sa;Password=\"x};Port=2\"",
      "Provider=SQLOLEDB;Data Source=db1;User ID=sa;Password=\"x}\"",
      "Provider=MSDASQL;DSN=" + suite_ + ";PWD=\"x;LoadExt=/tmp/evil.so\"",
      "Provider=MSDASQL;DSN=\"{" + suite_ + "}\"",
  };
  for (const std::string& text : refused) {
    const Error e = CaughtError([&] { Translate(text, ListingServers()); });
    EXPECT_EQ(e.number(), errnum::kBadConnectionString) << text;
    // A refused value may be a password, so the message must not quote it.
    EXPECT_EQ(e.description().find("x}"), std::string::npos) << e.description();
    EXPECT_EQ(e.description().find("evil"), std::string::npos) << e.description();
  }
}

// A request's text says where and as whom, never how: every other keyword,
// a driver that is not registered by name, a value that is not printable
// ASCII (which a driver without wide calls would read as other characters:
// U+013B as ";") and a server that the settings do not list are refused,
// each naming what is wrong.
TEST_F(OdbcConnectionTextTest, RefusesWhatARequestMayNotSay) {
  struct Case {
    std::string text;
    std::string named;
  };
  const Case cases[] = {
      {"Provider=SQLOLEDB;Data Source=db1;Integrated Security=SSPI", "Integrated Security"},
      {"Provider=SQLOLEDB;Data Source=db1;Trusted_Connection=yes", "Integrated Security"},
      {"Provider=SQLOLEDB;User ID=sa", "no Data Source"},
      {"Provider=SQLOLEDB;Data Source=db1,99999", "port"},
      {"Provider=SQLOLEDB;Data Source=db1,x", "port"},
      {"Provider=SQLOLEDB;Data Source=db1;Server=db2", "both data source and server"},
      {"Provider=SQLOLEDB;Data Source=db1;Connect Timeout=soon", "Connect Timeout"},
      // keywords the SQL Server route does not take
      {"Provider=SQLOLEDB;Data Source=db1;Driver=/tmp/evil.so", "keyword driver"},
      {"Provider=SQLOLEDB;Data Source=db1;Application Name=x", "keyword application name"},
      {"Provider=SQLOLEDB;Data Source=db1;Address=db9", "keyword address"},
      {"Provider=SQLOLEDB;Data Source=db1;TDS_Version=4.2", "keyword tds_version"},
      {"Provider=SQLOLEDB;Data Source=db1;AttachDBFileName=/srv/x.mdf", "keyword attachdbfilename"},
      // keywords the MSDASQL route does not take
      {"Provider=MSDASQL;Driver=Q7SQLite;Database=/srv/a.db", "keyword database"},
      {"Provider=MSDASQL;Driver=Q7SQLite;", "Driver Q7SQLite opens only a data source's file"},
      {"Provider=MSDASQL;DSN=" + suite_ + ";Database=/srv/b.db;NoCreat=0", "keyword database"},
      {"Provider=MSDASQL;DSN=" + suite_ + ";NoCreat=0", "keyword nocreat"},
      {"Provider=MSDASQL;DSN=" + suite_ + ";SAVEFILE=/tmp/out", "keyword savefile"},
      {"Provider=MSDASQL;DSN=" + suite_ + ";DMConnAttr=[1]x", "keyword dmconnattr"},
      {"Provider=MSDASQL;DSN=" + suite_ + ";LoadExt=/tmp/evil.so", "keyword loadext"},
      {"Provider=MSDASQL;DSN=" + suite_ + ";Server=db9", "keyword server"},
      {"Provider=MSDASQL;DSN=" + suite_ + ";Trace{x=1", "keyword trace{x"},
      // data sources and drivers
      {"Provider=MSDASQL;Database=/srv/a.db", "keyword database"},
      {"Provider=MSDASQL;UID=sa", "neither DSN nor Driver"},
      {"Provider=MSDASQL;DSN=" + suite_ + ";Driver=FreeTDS", "both DSN and Driver"},
      {"Provider=MSDASQL;DSN=Q7NoSuchSource", "DSN Q7NoSuchSource is not a data source"},
      {"Provider=MSDASQL;Driver=/tmp/evil.so", "names a library file"},
      {"Provider=MSDASQL;Driver=libpam.so.0", "names a library file"},
      {"Provider=MSDASQL;Driver={libq7test_marker.so}", "names a library file"},
      {"Provider=MSDASQL;Driver=..\\evil", "names a library file"},
      {"Provider=MSDASQL;Driver=q7sqlite", "Driver q7sqlite is not a driver of odbcinst.ini"},
      {"Provider=MSDASQL;Driver=Nowhere", "Driver Nowhere is not a driver of odbcinst.ini"},
      // values beyond printable ASCII, whichever keyword holds them
      {"Provider=MSDASQL;DSN=" + suite_ + ";UID=a\xC4\xBBLoadExt=/tmp/evil.so", "value of uid"},
      {"Provider=MSDASQL;DSN=" + suite_ + "\xC4\xBB", "value of dsn"},
      {"Provider=SQLOLEDB;Data Source=db1;User ID=sa\xC4\xBBTDS_Version=4.2", "value of user id"},
      {"Provider=SQLOLEDB;Data Source=\xE6\x9C\x8D\xE5\x8A\xA1", "value of data source"},
      {"Provider=SQLOLEDB;Data Source=db1;Password=p\x01w", "value of password"},
      {"Provider=SQLOLEDB;Data Source=db1;Password=p\x7fw", "value of password"},
      {"Provider=SQLOLEDB;Data Source=db1;Us\xC4\xBB" "er=sa", "a keyword holds other than printable ASCII"},
      // servers the settings do not list
      {"Provider=SQLOLEDB;Data Source=db2", "the server db2 is not one of [odbc] servers"},
      {"Provider=SQLOLEDB;Data Source=db1,1434", "the server db1,1434 is not one of"},
      {"Provider=SQLOLEDB;Data Source=db1\\other", "the server db1\\other is not one of"},
      {"Provider=MSDASQL;Driver=FreeTDS;UID=sa", "driver FreeTDS names no server of [odbc] servers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Error e = CaughtError([&] { Translate(c.text, ListingServers()); });
    EXPECT_EQ(e.number(), errnum::kBadConnectionString);
    EXPECT_NE(e.description().find(c.named), std::string::npos) << e.description();
    EXPECT_EQ(e.description().find("evil"), std::string::npos) << e.description();
  }
}

// A SQL Server data source reaches only a listed server too: its own
// Server (or Servername, Address) and Port as odbc.ini holds them.
TEST_F(OdbcConnectionTextTest, SqlServerDataSourcesReachOnlyListedServers) {
  int made = 0;
  // Adds a FreeTDS entry with the given lines and returns a request text that names it. The
  // counter gives each entry its own name, Tds1 to Tds6 here, so that no row's settings replace
  // another's.
  auto source = [&](const std::string& lines) {
    const std::string name = config_.AddSource("Tds" + std::to_string(++made), "Driver=FreeTDS\n" + lines);
    return "Provider=MSDASQL;DSN=" + name + ";UID=sa";
  };
  struct Case {
    std::string text;
    bool allowed;
  };
  // Server and Port are judged together: DB1 with 1433 counts as the listed db1, while 1434 does
  // not. db1,1500 passes because that pair is itself listed. A source with only a port names no
  // server and is refused.
  const Case cases[] = {
      {source("Server=DB1\nPort=1433\n"), true},
      {source("Server=db1,1500\n"), true},
      {source("Servername=db1\\suite\n"), true},
      {source("Address=db9\nPort=1433\n"), false},
      {source("Server=db1\nPort=1434\n"), false},
      {source("Port=1433\n"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.allowed) {
      EXPECT_EQ(Translate(c.text, ListingServers()).text.rfind("DSN=Tds", 0), 0u);
    } else {
      EXPECT_EQ(CaughtError([&] { Translate(c.text, ListingServers()); }).number(),
                errnum::kBadConnectionString);
    }
  }
}

}  // namespace
}  // namespace q7
