#include "platform/database/odbc_connection_text.h"

#include <gtest/gtest.h>

#include "database/caught_error.h"
#include "platform/database/connection_string.h"

namespace q7 {
namespace {

using test::CaughtError;

OdbcConnectionText Translate(const std::string& text, const Settings& settings = {}) {
  return TranslateConnectionText(ParseConnectionString(text), settings);
}

TEST(OdbcConnectionTextTest, SqlServerTextsReachTheConfiguredDriver) {
  struct Case {
    std::string text;
    std::string odbc;
    std::string shownAs;
  };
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
      {"Provider=SQLOLEDB;Data Source=(local);User ID=sa;Password=\"a;b\"",
       "Driver=FreeTDS;Server=localhost;UID=sa;PWD={a;b};TDS_Version=7.4;", "server localhost"},
  };
  for (const Case& c : cases) {
    const OdbcConnectionText odbc = Translate(c.text);
    EXPECT_EQ(odbc.text, c.odbc) << c.text;
    EXPECT_EQ(odbc.shownAs, c.shownAs) << c.text;
    EXPECT_EQ(odbc.shownAs.find("pw"), std::string::npos);
  }
}

TEST(OdbcConnectionTextTest, DriverSettingPasswordSettingAndConnectTimeout) {
  Settings settings;
  settings.odbc.sqlserver_driver = "ODBC Driver 18 for SQL Server";
  settings.odbc.password = "from-settings";
  const OdbcConnectionText odbc =
      Translate("Provider=SQLOLEDB;Data Source=db1;User ID=q7;Connect Timeout=3;Encrypt=true", settings);
  EXPECT_EQ(odbc.text, "Driver=ODBC Driver 18 for SQL Server;Server=db1;UID=q7;PWD=from-settings;Encrypt=yes;");
  EXPECT_EQ(odbc.password, "from-settings");
  EXPECT_EQ(odbc.loginTimeoutS, 3);
  EXPECT_EQ(Translate("Provider=SQLOLEDB;Data Source=db1").loginTimeoutS, 15);
  // The text's own password stands above the setting's.
  EXPECT_EQ(Translate("Provider=SQLOLEDB;Data Source=db1;User ID=q7;Password=own", settings).password, "own");
}

TEST(OdbcConnectionTextTest, OdbcTextsPassAsGiven) {
  Settings settings;
  settings.odbc.password = "secret";
  EXPECT_EQ(Translate("Provider=MSDASQL;DSN=Suite;UID=q7;Initial Catalog=ZKDATA_001_2026", settings).text,
            "DSN=Suite;UID=q7;PWD=secret;");
  const OdbcConnectionText driver =
      Translate("Provider=MSDASQL;Driver={SQLite3};Database=/srv/a.db;NoCreat=1;Initial Catalog=a");
  EXPECT_EQ(driver.text, "Driver=SQLite3;database=/srv/a.db;nocreat=1;");
  EXPECT_EQ(driver.catalog, "a");
  EXPECT_EQ(driver.shownAs, "driver SQLite3");
}

TEST(OdbcConnectionTextTest, NothingInAValueBecomesAKeyword) {
  // Each value below would end its pair and start another if written plainly.
  const std::string refused[] = {
      "Provider=SQLOLEDB;Data Source=db1;User ID=sa;Password=\"x};Port=2\"",
      "Provider=SQLOLEDB;Data Source=db1;User ID=sa;Password=\"x}\"",
      "Provider=MSDASQL;DSN=Suite;PWD=\"x;LoadExt=/tmp/evil.so\"",
      "Provider=MSDASQL;DSN=\"{Suite}\"",
  };
  for (const std::string& text : refused) {
    const Error e = CaughtError([&] { Translate(text); });
    EXPECT_EQ(e.number(), errnum::kBadConnectionString) << text;
    EXPECT_EQ(e.description().find("x}"), std::string::npos) << e.description();
    EXPECT_EQ(e.description().find("evil"), std::string::npos) << e.description();
  }
}

TEST(OdbcConnectionTextTest, RefusesWhatItCannotServeSafely) {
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
      {"Provider=MSDASQL;Database=/srv/a.db", "neither DSN nor Driver"},
      {"Provider=MSDASQL;Driver=/tmp/evil.so", "names a file"},
      {"Provider=MSDASQL;DSN=Suite;SAVEFILE=/tmp/out", "savefile"},
      {"Provider=MSDASQL;DSN=Suite;DMConnAttr=[1]x", "dmconnattr"},
      {"Provider=MSDASQL;DSN=Suite;LoadExt=/tmp/evil.so", "loadext"},
      {"Provider=MSDASQL;DSN=Suite;Trace{x=1", "trace{x"},
  };
  for (const Case& c : cases) {
    const Error e = CaughtError([&] { Translate(c.text); });
    EXPECT_EQ(e.number(), errnum::kBadConnectionString) << c.text;
    EXPECT_NE(e.description().find(c.named), std::string::npos) << e.description();
  }
}

}  // namespace
}  // namespace q7
