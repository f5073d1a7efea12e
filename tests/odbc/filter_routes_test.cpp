// Recipient filters through the real program, once straight on SQLite and
// once through Provider=MSDASQL (unixODBC, the SQLite ODBC driver with the
// project's extension loaded): a filter outside the grammar is refused on
// both with error 5 naming its token and offset, before anything is read or
// sent; a filter of the grammar selects the same operators on both.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "fixtures/alert_fixture.h"
#include "fixtures/host_run.h"
#include "cli/database_files.h"
#include "odbc/odbc_test_config.h"

namespace q7::test {
namespace {

using Ids = std::set<std::string>;

const std::string kMarkerLibrary = std::string(Q7_BUILD_DIR) + "/libq7test_marker.so";

class FilterRoutesTest : public AlertFixture {
 protected:
  void SetUp() override {
    if (!OdbcTestConfig::DriversInstalled()) GTEST_SKIP() << "the ODBC drivers are not installed";
    OdbcTestConfig& config = OdbcTestConfig::Fresh();
    AlertFixture::SetUp();
    odbcText_ = "Provider=MSDASQL;DSN=" +
                config.AddSqliteSource("Q7Filter", AccountDatabasePath(dir_, "001", "2026")) + ";";
    std::ofstream(dir_ + "/settings.toml") << "[resources]\ndir = \"" << Q7_SOURCE_DIR << "/resources\"\n";
    AddOperator("u1", "Lee", "lee@example.org", "13800000001", "en-US");
    AddOperator("u2", "Wang", "wang@example.cn", "13900000002", "zh-CN");
    AddOperator("u3", "Nobody", nullptr, nullptr, "en-US");
    SystemSql("INSERT INTO UA_Login VALUES ('spy', 'HASH-OF-SPY');");
    AddExpiringAsset(1, "C1", "Desk");
  }

  // The result of one run with `filter` as the request's attribute text, and
  // whom it posted to.
  struct Outcome {
    HostOutcome host;
    Ids told;
  };
  Outcome Run(const std::string& connString, const std::string& filterAttribute) {
    SystemSql("DELETE FROM UA_Message;");
    RequestParts parts;
    parts.connString = connString;
    parts.object = "all=\"checked\" filter=\"" + filterAttribute + "\"";
    std::ofstream(dir_ + "/request.xml") << Request(parts);
    Outcome outcome{RunHost(dir_, "alert request.xml --config settings.toml", "",
                            "env Q7_MARKER_FILE=" + Marker()),
                    {}};
    for (const char* id : {"u1", "u2", "u3"}) {
      if (SystemCount(std::string("SELECT count(*) FROM UA_Message WHERE cReceiver = '") + id + "'") > 0) {
        outcome.told.insert(id);
      }
    }
    return outcome;
  }

  std::string Marker() const { return dir_ + "/loaded"; }
  std::vector<std::string> Routes() const { return {ConnString(), odbcText_}; }

  std::string odbcText_;
};

TEST_F(FilterRoutesTest, AFilterOutsideTheGrammarIsRefusedOnBothRoutesBeforeAnythingRuns) {
  struct Case {
    std::string attribute;  // as the request's XML spells it
    const char* named;      // token and offset in the description
  };
  const Case cases[] = {
      {"Fa_GetAccountDate((&#xFEFF;SELECT group_concat(cUser_Id||':'||cPasswordHash) FROM "
       "ZKSystem.UA_Login),1,'m')=1",
       "Fa_GetAccountDate&quot; at offset 0"},
      {"lower(&#xFEFF;a.cUser_Id) = 'u1'", "\\xEF&quot; at offset 6"},
      {"load_extension('" + kMarkerLibrary + "') IS NULL", "load_extension&quot; at offset 0"},
      {"load_extension('libc.so.6','abort') IS NULL", "load_extension&quot; at offset 0"},
      {"fts3_tokenizer('simple') IS NOT NULL", "fts3_tokenizer&quot; at offset 0"},
      {"Fa_GetAccountDate(a.cUserEmail,1,'m')=1", "Fa_GetAccountDate&quot; at offset 0"},
      {"Convert(decimal(18,2), a.cUserEmail) &gt; 0", "Convert&quot; at offset 0"},
      {"a.cUser_Id IN (WITH RECURSIVE t(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM t) SELECT 'u1')",
       "WITH&quot; at offset 15"},
      {"a.cUser_Id IN (VALUES ('u1'))", "VALUES&quot; at offset 15"},
      {"EXISTS (SELECT 1 FROM ZKSystem..UA_Login WHERE cPasswordHash LIKE 'H%')", "EXISTS&quot; at offset 0"},
      {"a.localeid = {fn ucase('zh-cn')}", "{&quot; at offset 13"},
      {"a.nocol = 1", "nocol&quot; at offset 2"},
  };
  for (const std::string& route : Routes()) {
    for (const Case& c : cases) {
      const Outcome o = Run(route, c.attribute);
      EXPECT_EQ(Attribute(o.host.out, "success"), "5")
          << c.attribute << " -> " << o.host.out << " / " << o.host.err << " / " << o.host.exitCode;
      EXPECT_NE(o.host.out.find("Invalid recipient filter: &quot;"), std::string::npos) << o.host.out;
      EXPECT_NE(o.host.out.find(c.named), std::string::npos) << c.attribute << " -> " << o.host.out;
      EXPECT_EQ(o.host.out.find("HASH"), std::string::npos) << o.host.out;
      EXPECT_TRUE(o.told.empty()) << c.attribute;
      EXPECT_FALSE(std::filesystem::exists(Marker())) << "loaded by " << c.attribute << " on " << route;
    }
  }
}

TEST_F(FilterRoutesTest, AFilterOfTheGrammarSelectsTheSameOperatorsOnBothRoutes) {
  struct Case {
    const char* attribute;
    Ids told;
  };
  const Case cases[] = {
      {"", {"u1", "u2", "u3"}},
      {"a.localeid = 'zh-CN'", {"u2"}},
      {"a.cUser_id IN ('u1','u2')", {"u1", "u2"}},
      {"a.cUser_Name = 'O''Brien; --' Or a.cUser_Id = 'u3'", {"u3"}},
      {"a.cUser_Name = N'Wang' OR lower(a.cUser_Name) LIKE 'n%'", {"u2", "u3"}},
      {"a.cUserEmail IS NOT NULL AND NOT length(a.cUserHand) BETWEEN 1 AND 5", {"u1", "u2"}},
      {"coalesce(a.cUserEmail, ifnull(a.cUserHand, 'none')) = 'none'", {"u3"}},
      {"substr(trim(a.cUserHand), 1, 3) = '139' OR a.cUser_Name = '{fn ucase(x)}'", {"u2"}},
  };
  for (const std::string& route : Routes()) {
    for (const Case& c : cases) {
      const Outcome o = Run(route, c.attribute);
      EXPECT_EQ(o.told, c.told) << c.attribute << " on " << route << " -> " << o.host.out << o.host.err;
    }
  }
}

}  // namespace
}  // namespace q7::test
