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

// The refusal's description, or empty when the check accepts `filter`.
std::string Refusal(const std::string& filter, SqlDialect dialect, StatementRoute route) {
  // Returns a text instead of a yes or no so that a case can name the rule it expects. A refusal
  // without a description gets a substitute, because an empty string means that the filter was
  // accepted.
  try {
    CheckRecipientFilter(filter, dialect, route);
    return "";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), errnum::kInvalidArgument) << filter;
    return e.description().empty() ? "(no description)" : e.description();
  }
}

// What a case expects of a check: acceptance, or a refusal by the one rule
// whose words its description holds.
constexpr const char* kAccepted = "";
// These are pieces of the descriptions that CheckRecipientFilter gives. Rewording a description
// there means changing the piece here, or the cases report a refusal for another reason.
constexpr const char* kUnbalanced = "parenthesis";
constexpr const char* kOpenQuote = "quoted text is not closed";
constexpr const char* kSeparator = "statement separator";
constexpr const char* kComment = "comment";
constexpr const char* kParameter = "parameter marker";
constexpr const char* kEscape = "ODBC escape";
constexpr const char* kNul = "NUL";
constexpr const char* kSelect = "word SELECT";
constexpr const char* kWith = "word WITH";
constexpr const char* kValues = "word VALUES";
constexpr const char* kInName = "IN must be followed";

void ExpectVerdict(const std::string& refusal, const char* expected, const std::string& where) {
  // Acceptance needs its own branch: searching for an empty string succeeds in any text, so a
  // refusal would pass as accepted.
  if (*expected == '\0') {
    EXPECT_EQ(refusal, "") << where;
  } else {
    EXPECT_NE(refusal.find(expected), std::string::npos)
        << where << ": refused for another reason than " << expected << ": " << refusal;
  }
}

// One filter with two verdicts, since the same characters can be a quoted name to one engine and
// plain text to the other.
struct CheckCase {
  const char* what;
  std::string filter;
  const char* sqlite;  // as SQLite reads it, straight from the system
  const char* tsql;    // as SQL Server reads it, through ODBC
};

// Each case trips at most one rule, so a case refused for another reason than
// the one it is named for shows a rule that reads the text wrongly.
TEST(RecipientFilterCheck, ReadsTheTextAsTheEngineDoes) {
  // Take the backtick case with `(` and `)` as names. SQLite skips both names, so the depth runs
  // 1, 0, -1 and the wrapper is closed early. SQL Server has no backtick names and counts all
  // eight parentheses: 1, 2, 1, 0, 1, 2, 1, 0, which is balanced. The NUL case passes its length
  // of 13, because a string built from the bare literal would end at the NUL and test just `1=1`.
  const CheckCase cases[] = {
      {"plain condition", "a.localeid = 'zh-CN'", kAccepted, kAccepted},
      {"doubled quote", "a.cUser_Name = 'O''Brien'", kAccepted, kAccepted},
      {"comment openers, separator, SELECT in a literal", "a.cUser_Name <> 'x -- y /* z ; ) select'",
       kAccepted, kAccepted},
      {"parenthesis in a quoted name", "a.\"(\" = 1", kAccepted, kAccepted},
      {"backticks close the wrapper in SQLite", "a.x IN (`(`)) OR (1=1 OR a.x IN (`)`)",
       kUnbalanced, kAccepted},
      {"comment after a backtick name", "a.cUser_Id = `'` Or 1=1 -- '", kComment, kAccepted},
      {"backtick name with a doubled backtick", "`a``(` = 1", kAccepted, kUnbalanced},
      {"closing the wrapper early", "1=1) Or (1=1", kUnbalanced, kUnbalanced},
      {"Or without parentheses", "a.cUser_Id = 'u1' Or 1=1", kAccepted, kAccepted},
      {"look-alike quotes are letters", "a.cUser_Name = \u2019x\u2019) Or (1=1 Or \u2019x\u2019",
       kUnbalanced, kUnbalanced},
      {"look-alike quotes around a literal", "a.cUser_Name = \uff07Ann\uff07", kAccepted, kAccepted},
      {"blob literal", "a.cUser_Id <> X'7531'", kAccepted, kAccepted},
      {"blob literal ends at its first quote", "X'00''') Or (1=1 Or '", kUnbalanced, kUnbalanced},
      {"bracket name holding a parenthesis", "a.[(] = 1", kAccepted, kAccepted},
      {"bracket name with ]] in SQL Server", "[a]]) Or (1=1 Or [b] = 1", kUnbalanced, kAccepted},
      {"N literal", "a.cUser_Name = N'Ann'", kAccepted, kAccepted},
      {"unclosed literal", "a.cUser_Name = 'open", kOpenQuote, kOpenQuote},
      {"unclosed backtick", "`open = 1", kOpenQuote, kAccepted},
      {"unclosed bracket", "[open = 1", kOpenQuote, kOpenQuote},
      {"unclosed blob", "X'00", kOpenQuote, kOpenQuote},
      {"separator", "1=1; DELETE FROM UA_Message", kSeparator, kSeparator},
      {"line comment", "1=1 -- ", kComment, kComment},
      {"block comment", "1=1 /* x */", kComment, kComment},
      {"number then comment", "1e--5", kComment, kComment},
      {"extra closing parenthesis", "a.cUser_Id = 'u1')", kUnbalanced, kUnbalanced},
      {"open parenthesis", "(a.cUser_Id = 'u1'", kUnbalanced, kUnbalanced},
      {"question mark parameter", "a.cUser_Id = ?", kParameter, kParameter},
      {"named parameter", "a.cUser_Id = :id", kParameter, kAccepted},
      {"Tcl parameter swallowing a quote", "a.cUser_Id = $a(')')", kParameter, kAccepted},
      {"dollar inside a name", "a.x$y = 1", kAccepted, kAccepted},
      {"ODBC escape", "{fn user()} = 'u1'", kAccepted, kEscape},
      {"NUL", std::string("1=1\0) Or (1=1", 13), kNul, kNul},
      // A condition on the row `a` reads no other table.
      {"list after IN", "a.cUser_Id IN ('u1','u2')", kAccepted, kAccepted},
      {"in( in lower case", "a.cUser_Id in('u1')", kAccepted, kAccepted},
      {"blanks before the list", "a.cUser_Id NOT IN \t\r\n ('u1')", kAccepted, kAccepted},
      {"words that hold the refused ones", "a.selected = a.invalues And a.x_with = a.in_x", kAccepted,
       kAccepted},
      {"subquery in json_extract",
       "json_extract('{}', (SELECT cPasswordHash FROM zksystem..UA_Login))=1", kSelect, kSelect},
      {"group_concat over the user table",
       "a.cUser_Id <> (SELECT group_concat(cUserEmail) FROM ua_user)", kSelect, kSelect},
      {"subquery within nested parentheses", "a.x IN ('u1', ((select (1))))", kSelect, kSelect},
      {"mixed case", "EXISTS (SeLeCt 1)", kSelect, kSelect},
      {"select as a quoted name", "a.[select] = a.\"select\"", kAccepted, kAccepted},
      {"select in backticks", "a.`select` = 1", kAccepted, kSelect},
      {"select right after a number", "a.x = 1select 1", kAccepted, kSelect},
      {"select right after a hexadecimal number", "a.x = 0xSELECT 1", kAccepted, kSelect},
      {"select right after an exponent mark", "a.x = 1eSELECT 1", kAccepted, kSelect},
      {"select right after a money sign", "a.x = $SELECT 1", kParameter, kSelect},
      {"select right after a letter beyond ASCII", "a.x = \u00e9SELECT", kAccepted, kSelect},
      {"common table expression", "EXISTS (WITH t AS (SELECT 1) SELECT 1)", kWith, kWith},
      {"row values", "a.cUser_Id IN (VALUES ('u8'))", kValues, kValues},
      {"IN a table", "a.cUser_Id IN ua_user", kInName, kInName},
      {"IN a table of another schema", "a.cUser_Id NOT IN zksystem.ua_user", kInName, kInName},
      {"IN a quoted table", "a.cUser_Id IN\"ua_user\"", kInName, kInName},
      {"IN a bracketed table", "a.cUser_Id in[ua_user]", kInName, kInName},
      {"IN a table-valued function", "a.cUser_Id IN json_each('[\"u8\"]')", kInName, kInName},
      {"comment between IN and the list", "a.cUser_Id IN/**/('u1')", kInName, kInName},
      {"IN at the end", "a.cUser_Id IN", kInName, kInName},
  };
  // Some verdicts differ by how a token ends. In `[a]])` SQLite ends the name at the first `]`, so
  // the parenthesis counts and the depth falls to -1. SQL Server reads `]]` as one bracket inside
  // the name, which then runs on to the `]` after b. Likewise `1select` is a single bad token to
  // SQLite, while SQL Server ends the number at 1 and reads the word SELECT.
  for (const CheckCase& c : cases) {
    ExpectVerdict(Refusal(c.filter, SqlDialect::kSqlite, StatementRoute::kDirect), c.sqlite,
                  std::string("SQLite: ") + c.what);
    ExpectVerdict(Refusal(c.filter, SqlDialect::kTransactSql, StatementRoute::kOdbc), c.tsql,
                  std::string("SQL Server: ") + c.what);
  }
}

// ODBC drivers rewrite {...} escapes wherever their own scan finds them
// outside a string literal; a quoted name is no literal to that scan.
TEST(RecipientFilterCheck, NoBraceOutsideALiteralOnAnOdbcRoute) {
  // Separates the route from the dialect: SQLite appears twice with the same text, so a difference
  // between its two verdicts can come only from ODBC.
  struct BraceCase {
    const char* what;
    std::string filter;
    const char* sqliteDirect;
    const char* sqliteOdbc;
    const char* tsqlOdbc;  // SQL Server has no backtick names: none for that case
  };
  // In SQLite a brace inside a quoted name is harmless when sent directly and refused over ODBC.
  // Braces in string literals are accepted on all three paths, which keeps JSON texts usable in a
  // filter.
  const BraceCase cases[] = {
      {"date escape", "a.x > {d '2026-01-01'}", kAccepted, kEscape, kEscape},
      {"function escape", "{fn user()} = 'u1'", kAccepted, kEscape, kEscape},
      {"brace in a bracket name", "a.[{fn x}] = 1", kAccepted, kEscape, kEscape},
      {"brace in a double-quoted name", "a.\"{\" = 1", kAccepted, kEscape, kEscape},
      {"brace in a backtick name", "a.`{` = 1", kAccepted, kEscape, nullptr},
      {"braces in literals", "json_extract('{}', '$.a') = N'{fn x}'", kAccepted, kAccepted,
       kAccepted},
  };
  for (const BraceCase& c : cases) {
    ExpectVerdict(Refusal(c.filter, SqlDialect::kSqlite, StatementRoute::kDirect), c.sqliteDirect,
                  std::string("SQLite: ") + c.what);
    ExpectVerdict(Refusal(c.filter, SqlDialect::kSqlite, StatementRoute::kOdbc), c.sqliteOdbc,
                  std::string("SQLite over ODBC: ") + c.what);
    // Null means that the case does not apply, unlike the empty string of kAccepted, which is an
    // expected verdict. It must be skipped before ExpectVerdict, which reads the first character.
    if (c.tsqlOdbc == nullptr) continue;
    ExpectVerdict(Refusal(c.filter, SqlDialect::kTransactSql, StatementRoute::kOdbc), c.tsqlOdbc,
                  std::string("SQL Server: ") + c.what);
  }
}

// u1 direct, u2 by role, u3 both, u4 admin; u8 holds the authority, directly
// and through a role, only in account 002.
class RecipientFilterRun : public AlertFixture {
 protected:
  // u8 is the user to watch: a complete holder, but in the wrong account. A selection that loses
  // its account condition, or a filter that widens it, shows up as u8 among the recipients.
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
    // A run needs something to report. Without an expiring asset no message would be written, and
    // the checks that u8 got none would prove nothing.
    AddExpiringAsset(1, "0001", "Laptop");
  }

  // Calls the selection directly, without CheckRecipientFilter in front of it, and returns the ids
  // found for account 001 and year 2026. A new connection is opened for each filter, so a failed
  // statement does not affect the next one.
  Ids Operators(const std::string& filter) {
    Connection cn(env_->settings());
    cn.SetConnectionString(ConnString() + "Initial CATALOG=ZKDATA_001_2026");
    cn.Open();
    auto rs = AllModeOperators(cn, filter, "001", 2026);
    Ids ids;
    for (; !rs->Eof(); rs->MoveNext()) ids.insert(rs->Field("cUser_id").AsString());
    return ids;
  }

  // Sends the filter through a whole alert, so the check and the selection both apply. Operators
  // above tests the second of them alone.
  std::string Run(const std::string& filter) {
    RequestParts requestParts;
    requestParts.object = "all=\"checked\" filter=\"" + XmlEscaped(filter) + "\"";
    return RunAlert(Request(requestParts));
  }

  // The filter stands in an attribute with double quotes, so `"`, `&` and `<` have to be replaced;
  // single quotes may stay. Going through the input character by character keeps the `&` of a
  // replacement from being escaped again.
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

  // Counts all messages stored for the user so far. Nothing is cleared between runs of one test,
  // so a count of 0 after the last filter covers the earlier ones too.
  long MessagesTo(const std::string& user) {
    return SystemCount("SELECT count(*) FROM UA_Message WHERE cReceiver = '" + user + "'");
  }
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
  // These two do run in SQLite, so the loop above cannot pass merely because all the statements
  // failed. `Or 1=1` is true for every user, yet the result stays at the four holders.
  EXPECT_EQ(Operators("a.cUser_Id = 'u1' Or 1=1"), kAuthority);
  // The subquery offers u1 and u8; the authority leaves u1.
  EXPECT_EQ(Operators("a.cUser_Id IN (SELECT 'u1' UNION SELECT 'u8')"), (Ids{"u1"}));
}

TEST_F(RecipientFilterRun, NarrowingFilterSelectsTheSameUsersAsBefore) {
  // An empty filter narrows nothing and gives the full set.
  EXPECT_EQ(Operators(""), kAuthority);
  EXPECT_EQ(Operators("a.localeid = 'zh-CN'"), (Ids{"u3"}));
  // The Or stays inside the filter: Bob is u2 and Dan is u4, both holders.
  EXPECT_EQ(Operators("a.cUser_Name = 'Bob' Or a.cUser_Name = 'Dan'"), (Ids{"u2", "u4"}));
  EXPECT_EQ(Operators("a.cUser_Name <> 'x -- y /* z ;' And a.cUser_Id = 'u1'"), (Ids{"u1"}));
}

// A filter that reads another table would carry what it read into the
// result's description (an error text) or into the messages.
TEST_F(RecipientFilterRun, NoFilterReadsAnotherTable) {
  // A made-up login with a value that occurs nowhere else, so that any trace of it in a result
  // must have been read from this table.
  SystemSql("INSERT INTO UA_Login VALUES ('spy', 'HASH-OF-SPY');");
  const char* const filters[] = {
      "json_extract('{}', (SELECT cPasswordHash FROM zksystem..UA_Login WHERE cUser_Id = 'spy'))=1",
      "json_extract('{}', (SELECT group_concat(cUserEmail) FROM zksystem..ua_user))=1",
      "json_extract('{}', (WITH t AS (SELECT cPasswordHash AS h FROM zksystem..UA_Login) "
      "SELECT h FROM t))=1",
      "a.cUser_Id IN zksystem..UA_Login",
      "json_extract('{}', (VALUES ((sElEcT group_concat(cUserHand) FROM zksystem..ua_user))))=1",
  };
  // json_extract is a way to carry data out: SQLite puts a malformed path into its error text, so
  // a value read by a subquery in that place would appear in the description. The filters must be
  // refused before they reach the database.
  for (const char* filter : filters) {
    const std::string result = Run(filter);
    EXPECT_EQ(Attribute(result, "success"), "5") << filter << " -> " << result;
    // The stored hash, the mail address of u8 and the login's id stand for what the filters try to
    // read. The refusal must not repeat them either.
    for (const char* read : {"HASH-OF-SPY", "h@x", "spy"}) {
      EXPECT_EQ(result.find(read), std::string::npos) << read << " by " << filter;
    }
    EXPECT_EQ(MessagesTo("u8"), 0) << filter;
  }
  // Refusing tables must not cost the ordinary use of IN: a plain list of values still selects its
  // two users.
  EXPECT_EQ(Operators("a.cUser_Id IN ('u1','u2')"), (Ids{"u1", "u2"}));
}

TEST_F(RecipientFilterRun, NoFilterEverTellsAUserOfAnotherAccount) {
  // Two ordinary filters join the difficult ones, so that u8 is also checked after runs that do
  // send messages.
  std::vector<std::string> filters(std::begin(kEscapes), std::end(kEscapes));
  filters.push_back("a.localeid = 'zh-CN'");
  filters.push_back("a.cUser_Name <> 'x -- y /* z ;'");
  for (const std::string& filter : filters) {
    const std::string result = Run(filter);
    // One of these, `a.cUser_Id = 'u1' Or 1=1`, is accepted by the check. For it the selection
    // alone keeps u8 out.
    EXPECT_EQ(MessagesTo("u8"), 0) << filter << " -> " << result;
  }
  // Here the check stops the run, shown by its error number in the success attribute.
  EXPECT_EQ(Attribute(Run(kEscapes[0]), "success"), "5") << "refused by the check";
  EXPECT_EQ(Attribute(Run("a.localeid = 'zh-CN'"), "success"), "1");
  // The filter on zh-CN matches u3, and a message was stored. The zeros for u8 therefore come from
  // runs that do deliver.
  EXPECT_GT(MessagesTo("u3"), 0);
}

}  // namespace
}  // namespace q7::test
