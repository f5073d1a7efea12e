// The recipient filter's two guards: the check reads the text as the engine
// does, and the selection never reaches a user outside the authority even for
// a filter that the check let through.
#include "data/recipient_filter.h"

#include <gtest/gtest.h>

#include <set>

#include "alert_fixture.h"
#include "data/operators.h"
#include "platform/database/connection.h"
#include "platform/database/recordset.h"
#include "platform/error.h"

namespace q7::test {
namespace {

using Ids = std::set<std::string>;

bool Accepted(const std::string& filter, SqlDialect dialect) {
  try {
    CheckRecipientFilter(filter, dialect);
    return true;
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), errnum::kInvalidArgument) << filter;
    return false;
  }
}

struct CheckCase {
  const char* what;
  std::string filter;
  bool sqlite;  // accepted as SQLite reads it
  bool tsql;    // accepted as SQL Server reads it
};

TEST(RecipientFilterCheck, ReadsTheTextAsTheEngineDoes) {
  const CheckCase cases[] = {
      {"plain condition", "a.localeid = 'zh-CN'", true, true},
      {"doubled quote", "a.cUser_Name = 'O''Brien'", true, true},
      {"comment openers and separator in a literal", "a.cUser_Name <> 'x -- y /* z ; )'", true, true},
      {"parenthesis in a quoted name", "a.\"(\" = 1", true, true},
      {"backticks close the wrapper in SQLite",
       "EXISTS (SELECT 1 AS `(`)) OR (1=1 OR EXISTS (SELECT 1 AS `)`)", false, true},
      {"comment after a backtick name", "a.cUser_Id = `'` Or 1=1 -- '", false, true},
      {"backtick name with a doubled backtick", "`a``(` = 1", true, false},
      {"UNION after closing the wrapper", "1=1) UNION SELECT cUser_id FROM Ua_User WHERE (1=1",
       false, false},
      {"UNION inside a subquery", "a.cUser_Id IN (SELECT 'u1' UNION SELECT 'u8')", true, true},
      {"Or without parentheses", "a.cUser_Id = 'u1' Or 1=1", true, true},
      {"look-alike quotes are letters", "a.cUser_Name = \u2019x\u2019) Or (1=1 Or \u2019x\u2019", false,
       false},
      {"look-alike quotes around a literal", "a.cUser_Name = \uff07Ann\uff07", true, true},
      {"blob literal", "a.cUser_Id <> X'7531'", true, true},
      {"blob literal ends at its first quote", "X'00''') Or (1=1 Or '", false, false},
      {"bracket name holding a parenthesis", "a.[(] = 1", true, true},
      {"bracket name with ]] in SQL Server", "[a]]) Or (1=1 Or [b] = 1", false, true},
      {"N literal", "a.cUser_Name = N'Ann'", true, true},
      {"unclosed literal", "a.cUser_Name = 'open", false, false},
      {"unclosed backtick", "`open = 1", false, true},
      {"unclosed bracket", "[open = 1", false, false},
      {"unclosed blob", "X'00", false, false},
      {"separator", "1=1; DELETE FROM UA_Message", false, false},
      {"line comment", "1=1 -- ", false, false},
      {"block comment", "1=1 /* x */", false, false},
      {"number then comment", "1e--5", false, false},
      {"extra closing parenthesis", "a.cUser_Id = 'u1')", false, false},
      {"open parenthesis", "(a.cUser_Id = 'u1'", false, false},
      {"question mark parameter", "a.cUser_Id = ?", false, false},
      {"named parameter", "a.cUser_Id = :id", false, true},
      {"Tcl parameter swallowing a quote", "a.cUser_Id = $a(')", false, false},
      {"dollar inside a name", "a.x$y = 1", true, true},
      {"ODBC escape", "{fn user()} = 'u1'", true, false},
      {"NUL", std::string("1=1\0) Or (1=1", 13), false, false},
  };
  for (const CheckCase& c : cases) {
    EXPECT_EQ(Accepted(c.filter, SqlDialect::kSqlite), c.sqlite) << "SQLite: " << c.what;
    EXPECT_EQ(Accepted(c.filter, SqlDialect::kTransactSql), c.tsql) << "SQL Server: " << c.what;
  }
}

// u1 direct, u2 by role, u3 both, u4 admin; u8 holds the authority, directly
// and through a role, only in account 002.
class RecipientFilterRun : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    SystemSql(
        "INSERT INTO Ua_User VALUES ('u1','Ann','a@x','1','en-US'),('u2','Bob','b@x','2','en-US'),"
        "('u3','Cai','c@x','3','zh-CN'),('u4','Dan','d@x','4','en-US'),"
        "('u8','Hal','h@x','8','en-US');"
        "INSERT INTO ua_holdauth VALUES ('001',2026,'u1',1,'FA18082'),('001',2026,'u3',1,'FA18082'),"
        "('001',2026,'u4',1,'admin'),('001',2026,'R1',0,'FA18082'),"
        "('002',2026,'u8',1,'FA18082'),('002',2026,'R2',0,'FA18082');"
        "INSERT INTO UA_role VALUES ('R1','u2'),('R1','u3'),('R2','u8');");
    AddExpiringAsset(1, "0001", "Laptop");
  }

  Ids Operators(const std::string& filter) {
    Connection cn(env_->settings());
    cn.SetConnectionString(ConnString() + "Initial CATALOG=ZKDATA_001_2026");
    cn.Open();
    auto rs = AllModeOperators(cn, filter, "001", 2026);
    Ids ids;
    for (; !rs->Eof(); rs->MoveNext()) ids.insert(rs->Field("cUser_id").AsString());
    return ids;
  }

  std::string Run(const std::string& filter) {
    RequestSpec spec;
    spec.object = "all=\"checked\" filter=\"" + XmlEscaped(filter) + "\"";
    return RunAlert(Request(spec));
  }

  static std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '"') out += "&quot;";
      else if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else out += c;
    }
    return out;
  }

  long MessagesTo(const std::string& user) {
    return SystemCount("SELECT count(*) FROM UA_Message WHERE cReceiver = '" + user + "'");
  }
};

const Ids kAuthority{"u1", "u2", "u3", "u4"};

// Filters that read differently to a careless check and to SQLite; each, as
// SQLite reads it, would add u8 or every user to the selection.
const char* const kEscapes[] = {
    "EXISTS (SELECT 1 AS `(`)) OR (1=1 OR EXISTS (SELECT 1 AS `)`)",
    "a.cUser_Id = `'` Or 1=1) Or (1=1 Or '`",
    "a.cUser_Id = 'u1' Or 1=1",
    "1=1) UNION SELECT cUser_id FROM Ua_User WHERE (1=1",
    "a.cUser_Id IN (SELECT 'u1' UNION SELECT 'u8')",
    "a.cUser_Name = \u2019x\u2019) Or (1=1 Or \u2019x\u2019",
};

TEST_F(RecipientFilterRun, SelectionKeepsOnlyTheAuthorityWhateverTheFilterSays) {
  // The check is bypassed here on purpose: this guard must hold on its own.
  for (const char* filter : kEscapes) {
    Ids ids;
    try {
      ids = Operators(filter);
    } catch (const Error&) {
      continue;  // a statement SQLite refuses tells no one
    }
    for (const std::string& id : ids) EXPECT_TRUE(kAuthority.contains(id)) << id << " by " << filter;
  }
  EXPECT_EQ(Operators("a.cUser_Id = 'u1' Or 1=1"), kAuthority);
  EXPECT_EQ(Operators("a.cUser_Id IN (SELECT 'u1' UNION SELECT 'u8')"), (Ids{"u1"}));
}

TEST_F(RecipientFilterRun, NarrowingFilterSelectsTheSameUsersAsBefore) {
  EXPECT_EQ(Operators(""), kAuthority);
  EXPECT_EQ(Operators("a.localeid = 'zh-CN'"), (Ids{"u3"}));
  EXPECT_EQ(Operators("a.cUser_Name = 'Bob' Or a.cUser_Name = 'Dan'"), (Ids{"u2", "u4"}));
  EXPECT_EQ(Operators("a.cUser_Name <> 'x -- y /* z ;' And a.cUser_Id = 'u1'"), (Ids{"u1"}));
}

TEST_F(RecipientFilterRun, NoFilterEverTellsAUserOfAnotherAccount) {
  std::vector<std::string> filters(std::begin(kEscapes), std::end(kEscapes));
  filters.push_back("a.localeid = 'zh-CN'");
  filters.push_back("a.cUser_Name <> 'x -- y /* z ;'");
  for (const std::string& filter : filters) {
    const std::string result = Run(filter);
    EXPECT_EQ(MessagesTo("u8"), 0) << filter << " -> " << result;
  }
  EXPECT_EQ(Attribute(Run(kEscapes[0]), "success"), "5") << "refused by the check";
  EXPECT_EQ(Attribute(Run("a.localeid = 'zh-CN'"), "success"), "1");
  EXPECT_GT(MessagesTo("u3"), 0);
}

}  // namespace
}  // namespace q7::test
