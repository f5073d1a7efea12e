// The recipient filter: its grammar writes a filter anew for the engine or
// refuses it naming the token and where it stands; on SQLite the operator
// statements are held to the user, authority and role tables and the
// filter's functions; and the selection never reaches a user outside the
// authority even for a filter that bypasses the grammar.
#include "data/recipient_filter.h"

#include <gtest/gtest.h>

#include <set>

#include "fixtures/alert_fixture.h"
#include "data/operators.h"
#include "platform/database/connection.h"
#include "platform/database/recordset.h"
#include "platform/error.h"

namespace q7::test {
namespace {

using Ids = std::set<std::string>;

// The refusal's description, or empty when the filter is accepted.
std::string Refusal(const std::string& filter, SqlDialect dialect) {
  try {
    WriteRecipientFilter(filter, dialect);
    return "";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), errnum::kInvalidArgument) << filter;
    return e.description();
  }
}

TEST(RecipientFilterGrammar, WritesEachFormAnewInTheDialectOfTheEngine) {
  struct Case {
    std::string filter, sqlite, tsql;
  };
  const Case cases[] = {
      {"a.localeid = 'zh-CN'", "a.localeid = 'zh-CN'", "a.localeid = 'zh-CN'"},
      {"a.cUser_id IN ('u1','u2')", "a.cUser_Id IN ('u1', 'u2')", "a.cUser_Id IN ('u1', 'u2')"},
      // Bare and aliased names in any case; keywords in capitals; Or binds as written.
      {"LOCALEID='en-US' or A.CUSER_NAME<>'x' and not cuserhand is null",
       "a.localeid = 'en-US' OR a.cUser_Name <> 'x' AND NOT a.cUserHand IS NULL",
       "a.localeid = 'en-US' OR a.cUser_Name <> 'x' AND NOT a.cUserHand IS NULL"},
      {"(a.cUser_Id != 'u1')And(a.cUserEmail Is Not Null)",
       "(a.cUser_Id <> 'u1') AND (a.cUserEmail IS NOT NULL)",
       "(a.cUser_Id <> 'u1') AND (a.cUserEmail IS NOT NULL)"},
      {"a.cUser_Name = 'O''Brien; -- /* {fn x} ?'", "a.cUser_Name = 'O''Brien; -- /* {fn x} ?'",
       "a.cUser_Name = 'O''Brien; -- /* {fn x} ?'"},
      {"a.cUser_Name = N'王伟'", "a.cUser_Name = '王伟'", "a.cUser_Name = N'王伟'"},
      {"a.cUserHand\tNOT\r\nLIKE '138%' ESCAPE '!'", "a.cUserHand NOT LIKE '138%' ESCAPE '!'",
       "a.cUserHand NOT LIKE '138%' ESCAPE '!'"},
      {"length(a.cUserHand) not between 1 and -2.5", "length(a.cUserHand) NOT BETWEEN 1 AND -2.5",
       "LEN(a.cUserHand) NOT BETWEEN 1 AND -2.5"},
      {"a.localeid NOT IN (1, -2, N'x')", "a.localeid NOT IN (1, -2, 'x')",
       "a.localeid NOT IN (1, -2, N'x')"},
      {"LEN(a.cUser_Id)>=2", "length(a.cUser_Id) >= 2", "LEN(a.cUser_Id) >= 2"},
      {"substr(a.cUserHand, 1, 3) = '138' OR Substring(a.cUser_Id, 2) = '1'",
       "substr(a.cUserHand, 1, 3) = '138' OR substr(a.cUser_Id, 2) = '1'",
       "SUBSTRING(a.cUserHand, 1, 3) = '138' OR SUBSTRING(a.cUser_Id, 2, 2147483647) = '1'"},
      {"trim(a.cUser_Name) = ltrim(rtrim(a.cUser_Name))",
       "trim(a.cUser_Name) = ltrim(rtrim(a.cUser_Name))",
       "LTRIM(RTRIM(a.cUser_Name)) = LTRIM(RTRIM(a.cUser_Name))"},
      {"isnull(a.cUserEmail, '') = ifnull(coalesce(a.cUserHand, a.localeid, ''), '')",
       "ifnull(a.cUserEmail, '') = ifnull(coalesce(a.cUserHand, a.localeid, ''), '')",
       "ISNULL(a.cUserEmail, '') = ISNULL(COALESCE(a.cUserHand, a.localeid, ''), '')"},
      {"upper(a.localeid) < lower('ZH') AND abs(-1) > 0", "upper(a.localeid) < lower('ZH') AND abs(-1) > 0",
       "UPPER(a.localeid) < LOWER('ZH') AND ABS(-1) > 0"},
      // Empty adds nothing; blanks stay as they are, for the database to refuse.
      {"", "", ""},
      {"  \t", "  \t", "  \t"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteRecipientFilter(c.filter, SqlDialect::kSqlite), c.sqlite) << c.filter;
    EXPECT_EQ(WriteRecipientFilter(c.filter, SqlDialect::kTransactSql), c.tsql) << c.filter;
  }
}

TEST(RecipientFilterGrammar, RefusesAnythingElseNamingTheTokenAndItsOffset) {
  struct Case {
    std::string filter;
    const char* named;  // the token and offset as the description gives them
  };
  const Case cases[] = {
      // A byte-order mark before a subquery, as an XML character reference gives it.
      {"Fa_GetAccountDate((\xEF\xBB\xBFSELECT group_concat(cUser_Id||':'||cPasswordHash) FROM "
       "ZKSystem.UA_Login),1,'m')=1",
       "\"Fa_GetAccountDate\" at offset 0: not a function"},
      {"lower(\xEF\xBB\xBF" "a.cUser_Id) = 'u1'", "\"\\xEF\" at offset 6: a character outside"},
      {"\xEF\xBB\xBF" "a.localeid = 'x'", "\"\\xEF\" at offset 0"},
      {"Fa_GetAccountDate(a.cUserEmail,1,'m')=1", "\"Fa_GetAccountDate\" at offset 0: not a function"},
      {"load_extension('/tmp/libx.so') IS NULL", "\"load_extension\" at offset 0: not a function"},
      {"fts3_tokenizer('simple') IS NOT NULL", "\"fts3_tokenizer\" at offset 0: not a function"},
      {"Convert(decimal(18,2), a.cUserEmail) > 0", "\"Convert\" at offset 0: not a function"},
      {"EXISTS (SELECT 1 FROM UA_Login)", "\"EXISTS\" at offset 0: not a function"},
      {"a.cUser_Id IN (SELECT cUser_Id FROM UA_Login)", "\"SELECT\" at offset 15"},
      {"a.cUser_Id IN (WITH RECURSIVE t(n) AS (SELECT 1) SELECT n FROM t)", "\"WITH\" at offset 15"},
      {"a.cUser_Id IN (VALUES ('u8'))", "\"VALUES\" at offset 15"},
      {"a.cUser_Id IN ua_user", "\"ua_user\" at offset 14: \"(\" was expected"},
      {"lower((SELECT 1)) = 1", "\"(\" at offset 6: a value was expected"},
      {"a.nocol = 1", "\"nocol\" at offset 2: not a column of the user row"},
      {"b.cUser_Id = 'u1'", "\"b\" at offset 0: not a column"},
      {"a.cUser_Id = 'u1'; DELETE FROM UA_Message", "\";\" at offset 17"},
      {"a.cUser_Id = 'u1' -- x", "\"-\" at offset 18: AND, OR or the end"},
      {"a.cUser_Id = 'u1' /* x */", "\"/\" at offset 18"},
      {"a.cUser_Id = ?", "\"?\" at offset 13"},
      {"a.cUser_Id = :id", "\":\" at offset 13"},
      {"a.cUser_Id = @id", "\"@\" at offset 13"},
      {"a.localeid = {fn ucase('zh-cn')}", "\"{\" at offset 13"},
      {"a.[localeid] = 1", "\"[\" at offset 2"},
      {"a.\"localeid\" = 1", "\"\"\" at offset 2"},
      {"a.`localeid` = 1", "\"`\" at offset 2"},
      {"a.cUser_Id = X'7531'", "\"X\" at offset 13: not a column"},
      {"a.cUser_Name || 'x' = 'y'", "\"|\" at offset 13"},
      {"1=1) Or (1=1", "\")\" at offset 3: AND, OR or the end was expected"},
      {"(a.cUser_Id = 'u1'", "\"end of filter\" at offset 18: \")\" was expected"},
      {"a.cUser_Name = 'open", "\"'\" at offset 15: a string literal that is not closed"},
      {"a.cUser_Name = N'open", "\"N'\" at offset 15: a string literal that is not closed"},
      {"a.cUser_Id", "\"end of filter\" at offset 10: a comparison"},
      {"a.cUser_Id = 'u1' a.x", "\"a\" at offset 18: AND, OR or the end"},
      {"a.x = 1select", "\"x\" at offset 2"},
      {"a.cUser_Id = 1select", "\"select\" at offset 14"},
      {"lower(a.cUser_Id, 'x') = 'u'", "\"lower\" at offset 0: the function takes 1 argument"},
      {"substr(a.cUser_Id) = 'u'", "\"substr\" at offset 0: the function takes 2 to 3 arguments"},
      {"a.cUser_Id IS 'u1'", "\"'u1'\" at offset 14: NULL was expected"},
      {"a.cUser_Id LIKE 'u%' ESCAPE a.localeid", "\"a\" at offset 28: a string literal was expected"},
      {"a.cUser_Id = NULL", "\"NULL\" at offset 13: a value was expected"},
      {"a.cUser_Name = \xE2\x80\x99x\xE2\x80\x99", "\"\\xE2\" at offset 15"},
      {"a.cUser_Name = \xEF\xBC\x87" "Ann\xEF\xBC\x87", "\"\\xEF\" at offset 15"},
      // Control characters and bytes that are no UTF-8, in a literal too.
      {std::string("a.cUser_Id = 'u1'\0 OR 1=1", 25), "\"\\x00\" at offset 17"},
      {"a.cUser_Id = 'u1\x1b]2;x\x07'", "\"\\x1B\" at offset 16"},
      {"a.cUser_Id = 'u\xC2\x9B'", "\"\\xC2\" at offset 15"},
      {"a.cUser_Id = 'u\xFF'", "\"\\xFF\" at offset 15"},
      {"a.cUser_Id = 'u\xC0\xAF'", "\"\\xC0\" at offset 15"},
      {"a.cUser_Id\x0b= 'u1'", "\"\\x0B\" at offset 10"},
      {std::string(40, '(') + "a.cUser_Id = 'u1'" + std::string(40, ')'),
       "\"(\" at offset 32: the filter nests deeper than 32 levels"},
      {"NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT NOT "
       "NOT NOT NOT NOT NOT NOT NOT NOT NOT a.cUser_Id = 'u1'",
       "at offset 128: the filter nests deeper"},
  };
  for (const Case& c : cases) {
    for (SqlDialect dialect : {SqlDialect::kSqlite, SqlDialect::kTransactSql}) {
      const std::string refusal = Refusal(c.filter, dialect);
      EXPECT_EQ(refusal.rfind("Invalid recipient filter: ", 0), 0u) << c.filter << " -> " << refusal;
      EXPECT_NE(refusal.find(c.named), std::string::npos) << c.filter << " -> " << refusal;
    }
  }
}

TEST(RecipientFilterGrammar, ShowsALongTokenShortened) {
  const std::string refusal = Refusal(std::string(10000, 'x') + " = 1", SqlDialect::kSqlite);
  EXPECT_NE(refusal.find("\"" + std::string(40, 'x') + "...\" at offset 0"), std::string::npos) << refusal;
  EXPECT_LT(refusal.size(), 200u);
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
        "INSERT INTO UA_role VALUES ('R1','u2'),('R1','u3'),('R2','u8');"
        "INSERT INTO UA_Login VALUES ('spy', 'HASH-OF-SPY');");
    AddExpiringAsset(1, "0001", "Laptop");
    cn_ = std::make_unique<Connection>(env_->settings());
    cn_->SetConnectionString(ConnString() + "Initial CATALOG=ZKDATA_001_2026");
    cn_->Open();
  }

  // The operators of a filter taken as the engine reads it, past the grammar.
  Ids Operators(const std::string& filter) {
    auto rs = AllModeOperators(*cn_, filter, "001", 2026);
    Ids ids;
    for (; !rs->Eof(); rs->MoveNext()) ids.insert(rs->Field("cUser_id").AsString());
    return ids;
  }

  std::unique_ptr<Connection> cn_;
};

// The users who may be told in account 001, and also the result of an empty filter. No filter may
// add to this set; it can only take away.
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
    // An error is an acceptable outcome for these filters, as it yields no recipients. What must
    // not happen is a result with an id from outside the authority.
    try {
      ids = Operators(filter);
    } catch (const Error&) {
      continue;  // a statement SQLite refuses tells no one
    }
    for (const std::string& id : ids) EXPECT_TRUE(kAuthority.contains(id)) << id << " by " << filter;
  }
  // Appended without parentheses, the Or binds as written; the selection
  // still keeps only the authority's holders.
  EXPECT_EQ(Operators("a.cUser_Id = 'u1' Or 1=1"), kAuthority);
  // The subquery offers u1 and u8; the authority leaves u1.
  EXPECT_EQ(Operators("a.cUser_Id IN (SELECT 'u1' UNION SELECT 'u8')"), (Ids{"u1"}));
}

// Past the grammar, SQLite's authorizer still holds the operator statements
// to the user, authority and role tables and the filter's functions; the
// connection's next statements are not held to it.
TEST_F(RecipientFilterRun, OnSqliteTheStatementReadsAndCallsOnlyWhatTheFilterMay) {
  const char* const outside[] = {
      "a.cUser_Id IN (SELECT cUser_Id FROM zksystem.UA_Login)",
      "load_extension('libc.so.6', 'abort') IS NULL",
      "fts3_tokenizer('simple') IS NOT NULL",
      "a.cUser_Id IN (WITH RECURSIVE t(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM t) SELECT n FROM t)",
      "hex(a.cUser_Id) <> ''",
      "Fa_GetAccountDate(a.cUserEmail, 1, 'm') = 1",
  };
  for (const char* filter : outside) {
    testing::internal::CaptureStderr();
    try {
      Operators(filter);
      ADD_FAILURE() << "ran: " << filter;
    } catch (const Error& e) {
      EXPECT_EQ(e.description(), kRecipientFilterFailed) << filter;
    }
    // SQLite's words for a function, and for a read, that its authorizer
    // denied; the engine's text goes to stderr only.
    const std::string why = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(why.find("not authorized") != std::string::npos ||
                why.find("is prohibited") != std::string::npos)
        << filter << ": " << why;
    EXPECT_EQ(why.find("HASH-OF-SPY"), std::string::npos);
  }
  EXPECT_EQ(Operators("lower(a.cUser_Name) LIKE 'b%' OR coalesce(a.localeid, '') = 'zh-CN'"),
            (Ids{"u2", "u3"}));
  auto rs = cn_->Execute("SELECT hex(cPasswordHash) AS h FROM zksystem..UA_Login WHERE cUser_Id = 'spy'");
  EXPECT_FALSE(rs->Eof());
}

TEST_F(RecipientFilterRun, FiltersOfTheGrammarSelectAsBefore) {
  struct Case {
    const char* filter;
    Ids expected;
  };
  const Case cases[] = {
      {"", kAuthority},
      {"a.localeid = 'zh-CN'", {"u3"}},
      {"a.cUser_id IN ('u1','u2')", {"u1", "u2"}},
      {"a.cUser_Name = 'Bob' Or a.cUser_Name = 'Dan'", {"u2", "u4"}},
      {"a.cUser_Name <> 'x -- y /* z ;' And a.cUser_Id = 'u1'", {"u1"}},
      {"NOT (a.cUserHand BETWEEN '2' AND '3') AND a.cUser_Id NOT LIKE 'u4'", {"u1"}},
      {"a.cUserEmail IS NOT NULL AND substr(a.cUser_Name, 1, 1) IN ('A', 'C')", {"u1", "u3"}},
      {"a.cUser_Id = 'u8'", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Operators(c.filter), c.expected) << c.filter;
    EXPECT_EQ(Operators(WriteRecipientFilter(c.filter, SqlDialect::kSqlite)), c.expected) << c.filter;
  }
}

}  // namespace
}  // namespace q7::test
