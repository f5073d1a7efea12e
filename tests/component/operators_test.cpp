// Who is told: all holders of the authority (directly or by role, narrowed by
// the filter) or the listed ids, with every request value bound.
#include "data/operators.h"

#include <gtest/gtest.h>

#include <set>

#include "fixtures/alert_fixture.h"
#include "platform/database/connection.h"
#include "platform/error.h"

namespace q7::test {
namespace {

// Checks which operators GetOperators picks for a request, and which error it raises when the
// request is incomplete or its filter is refused. SetUp fills the system database with users who
// hold the authority in different ways or not at all, then opens cn_ on the catalog of account 001
// and year 2026. Select and ErrorOf wrap an Object element in a small request and reduce the
// outcome to a set of ids or an error number. The last two tests check that a failing filter shows
// no data, first by calling AllModeOperators directly and then through a whole run.
class OperatorsTest : public AlertFixture {
 protected:
  // The base class goes first, since the rows and cn_ need its databases and env_. The fourth
  // value of a ua_holdauth row is 1 for a user's id and 0 for a role's, here R1. The users x'y and
  // ' u1' hold no authority; they are there for the list mode, to show that a quote and a leading
  // blank are taken literally.
  void SetUp() override {
    AlertFixture::SetUp();
    // u1 direct, u2 by role, u3 both, u4 admin directly, u5 no authority,
    // u6 authority in another year, u7 authority FA99999 only.
    SystemSql(
        "INSERT INTO Ua_User VALUES ('u1','Ann','a@x','1','en-US'),('u2','Bob','b@x','2','en-US'),"
        "('u3','Cai','c@x','3','zh-CN'),('u4','Dan','d@x','4','en-US'),('u5','Eve','e@x','5','en-US'),"
        "('u6','Fay','f@x','6','en-US'),('u7','Gus','g@x','7','en-US'),('x''y','Quo','q@x','8','en-US'),"
        "(' u1','Blank','z@x','9','en-US');"
        "INSERT INTO ua_holdauth VALUES ('001',2026,'u1',1,'FA18082'),('001',2026,'u3',1,'FA18082'),"
        "('001',2026,'u4',1,'admin'),('001',2025,'u6',1,'FA18082'),('001',2026,'u7',1,'FA99999'),"
        "('001',2026,'R1',0,'FA18082');"
        "INSERT INTO UA_role VALUES ('R1','u2'),('R1','u3');");
    cn_ = std::make_shared<Connection>(env_->settings());
    cn_->SetConnectionString(ConnString() + "Initial CATALOG=ZKDATA_001_2026");
    cn_->Open();
  }

  // `object` and `root` are pasted into the XML as they stand, so they must not hold a character
  // that XML wants escaped. The set drops order and duplicates: a user returned twice would go
  // unnoticed here, which is why the first test also checks RecordCount.
  std::set<std::string> Select(const std::string& object, const std::string& root = "") {
    XmlDocument dom;
    EXPECT_TRUE(dom.LoadXml("<r account=\"001\" year=\"2026\"" + root + "><Notify><Object " +
                            object + "/></Notify></r>"));
    auto rs = GetOperators(dom, *cn_);
    std::set<std::string> ids;
    for (; !rs->Eof(); rs->MoveNext()) ids.insert(rs->Field("cuser_id").AsString());
    return ids;
  }

  // Here the caller supplies all root attributes, so account or year can be left out. The result 0
  // means that GetOperators threw no Error.
  int32_t ErrorOf(const std::string& object, const std::string& rootAttributes) {
    XmlDocument dom;
    EXPECT_TRUE(dom.LoadXml("<r " + rootAttributes + "><Notify><Object " + object + "/></Notify></r>"));
    try {
      GetOperators(dom, *cn_);
    } catch (const Error& e) {
      return e.number();
    }
    return 0;
  }

  std::shared_ptr<Connection> cn_;
};

using Ids = std::set<std::string>;

TEST_F(OperatorsTest, AllModeFindsDirectAndRoleHoldersOnce) {
  // u5 has no authority, u6 has it for 2025 and u7 has a different one, so those three stay out;
  // u4 is in through admin.
  EXPECT_EQ(Select("all=\"checked\" filter=\"\""), (Ids{"u1", "u2", "u3", "u4"}));
  XmlDocument dom;
  ASSERT_TRUE(dom.LoadXml("<r account=\"001\" year=\"2026\"><Notify><Object all=\"checked\" "
                          "filter=\"\"/></Notify></r>"));
  auto rs = GetOperators(dom, *cn_);
  EXPECT_EQ(rs->RecordCount(), 4u) << "u3 holds the authority twice but is listed once";
  EXPECT_EQ(rs->CursorLocation(), kUseClient);
  for (const char* column : {"cUser_id", "cUser_Name", "cUserEmail", "cUserHand", "localeid"}) {
    EXPECT_NO_THROW(rs->Field(column)) << column;
  }
}

TEST_F(OperatorsTest, FilterNarrowsBothSelectionsAndCannotWidenThem) {
  // In a filter, `a` stands for the user table. u3 holds the authority directly and by role, and
  // u2 by role alone, so the two filters cover both ways.
  EXPECT_EQ(Select("all=\"checked\" filter=\"a.localeid = 'zh-CN'\""), (Ids{"u3"}));
  EXPECT_EQ(Select("all=\"checked\" filter=\"a.cUser_Name = 'Bob'\""), (Ids{"u2"}));
  // Appended as written, this Or selects every user in the filtered
  // statement; only the authority's holders are kept.
  EXPECT_EQ(Select("all=\"checked\" filter=\"a.cUser_Id = 'u1' Or 1 = 1\""),
            (Ids{"u1", "u2", "u3", "u4"}));
  // Nobody is called O'Brien; -- so u2 can come only from the part after Or. Had the dashes inside
  // the literal opened a comment, that part would be lost.
  EXPECT_EQ(Select("all=\"checked\" filter=\"a.cUser_Name = 'O''Brien; --' Or a.cUser_Id = 'u2'\""),
            (Ids{"u2"}))
      << "separators and comment openers inside literals are text";
}

TEST_F(OperatorsTest, FilterOutsideTheGrammarIsRefused) {
  // The first filter has as many closing as opening brackets, but its depth runs 0, -1, 0: it
  // closes a bracket it never opened, so comparing totals would not be enough. The others have a
  // bracket without its partner, a separator, the two comment openers and a literal that never
  // ends.
  for (const char* filter :
       {"1=1) Or (1=1", "a.cUser_Id = 'u1')", "(a.cUser_Id = 'u1'", "1=1; DELETE FROM UA_Message",
        "1=1 -- ", "1=1 /* x */", "a.cUser_Name = 'open"}) {
    EXPECT_EQ(ErrorOf(std::string("all=\"checked\" filter=\"") + filter + "\"",
                      "account=\"001\" year=\"2026\""),
              5)
        << filter;
  }
  // Any number but 0 will do, because here the database raises the error and not the filter check.
  EXPECT_NE(ErrorOf("all=\"checked\" filter=\"   \"", "account=\"001\" year=\"2026\""), 0)
      << "a filter of blanks is appended and rejected by the database";
}

TEST_F(OperatorsTest, ListModeSplitsIdsAtEveryCommaAndBindsEach) {
  // Ids are not trimmed: "u1, u5" yields "u1" and " u5", and no user has the second. For the same
  // reason " u1" finds the user whose id starts with a blank, not u1. The empty piece in "u1,,u2"
  // matches nobody, and the text with quotes and Or is one long id that no user has.
  struct Case {
    std::string ids;
    Ids expected;
  } cases[] = {
      {"u1,u5", {"u1", "u5"}},
      {"u1, u5", {"u1"}},
      {"u1,,u2", {"u1", "u2"}},
      {"", {}},
      {"x'y", {"x'y"}},
      {"u1' Or '1'='1", {}},
      {" u1", {" u1"}},
  };
  for (const Case& c : cases) {
    // The capital C matters: just the exact word "checked" chooses the all mode, so this value
    // selects by ids. u5 is returned without holding the authority, so a listed id needs none.
    EXPECT_EQ(Select("all=\"Checked\" ids=\"" + c.ids + "\""), c.expected) << c.ids;
  }
}

TEST_F(OperatorsTest, AccountIsComparedAsAValue) {
  // The same selection with the plain account finds four operators, so the empty result below is
  // due to the account value alone.
  EXPECT_EQ(Select("all=\"checked\" filter=\"\"", "").size(), 4u);
  XmlDocument dom;
  // Pasted into the statement, this account would make its condition true for other rows; compared
  // as one value, it equals no account.
  ASSERT_TRUE(dom.LoadXml("<r account=\"001' Or '1'='1\" year=\"2026\"><Notify><Object "
                          "all=\"checked\" filter=\"\"/></Notify></r>"));
  EXPECT_TRUE(GetOperators(dom, *cn_)->Eof());
}

TEST_F(OperatorsTest, MissingOrBadRequestValuesFailWithTheirErrors) {
  // A missing attribute of Object gives the object-not-set error, a missing account or year the
  // Null error, and a year that is not a whole number the type mismatch. The last case expects 0
  // because the list mode gets by without account and year.
  struct Case {
    const char* what;
    std::string object, root;
    int32_t error;
  } cases[] = {
      {"no all", "filter=\"\"", "account=\"001\" year=\"2026\"", errnum::kObjectNotSet},
      {"all mode without filter", "all=\"checked\"", "account=\"001\" year=\"2026\"",
       errnum::kObjectNotSet},
      {"list mode without ids", "all=\"\"", "account=\"001\" year=\"2026\"", errnum::kObjectNotSet},
      {"no account", "all=\"checked\" filter=\"\"", "year=\"2026\"", errnum::kInvalidUseOfNull},
      {"no year", "all=\"checked\" filter=\"\"", "account=\"001\"", errnum::kInvalidUseOfNull},
      {"year not a number", "all=\"checked\" filter=\"\"", "account=\"001\" year=\"x\"",
       errnum::kTypeMismatch},
      {"year not whole", "all=\"checked\" filter=\"\"", "account=\"001\" year=\"2026.5\"",
       errnum::kTypeMismatch},
      {"list mode needs no account", "all=\"\" ids=\"u1\"", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.object, c.root), c.error) << c.what;
}

// The filtered statement runs request text: any function there may quote the
// row it fails on. The result keeps the error's number with one fixed text,
// stderr says what the engine said with the values left out. (The filters
// go straight to the statement, past the request's filter check.)
TEST_F(OperatorsTest, AnErrorOfTheFilteredStatementShowsNoValueOfARow) {
  SystemSql("UPDATE Ua_User SET cUserEmail = 'alice.walker@example.com' WHERE cUser_Id = 'u1';"
            "UPDATE Ua_User SET cUserEmail = 'O''Hara\"x@example.com' WHERE cUser_Id = 'u2'");
  const char* const filters[] = {
      "Fa_GetAccountDate(a.cUserEmail, 1, 'm') = 1",
      "Convert(decimal(18,2), a.cUserEmail) > 0",
      "json_extract('{}', a.cUserEmail) = 1",  // "JSON path error near '…'"
      "fts3_tokenizer(a.cUserEmail) IS NULL",  // "unknown tokenizer: …"
      "a.cUser_Id = 'u1' Or json_extract('{}', a.cUserEmail) = 1",
  };
  for (const char* filter : filters) {
    SCOPED_TRACE(filter);
    // Capturing starts anew for each filter, so the text checked below belongs to that filter
    // alone.
    testing::internal::CaptureStderr();
    // The lambda carries the caught error out of the try block. If nothing is thrown it returns
    // number 0, which the first check below turns into a failure.
    const Error e = [&] {
      try {
        AllModeOperators(*cn_, filter, "001", 2026);
      } catch (const Error& caught) {
        return caught;
      }
      return Error(0, "no error");
    }();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(e.number(), 0);
    EXPECT_EQ(e.description(), kRecipientFilterFailed);
    EXPECT_NE(err.find("q7faalert: the recipient filter failed: error " + std::to_string(e.number())),
              std::string::npos)
        << err;
    // Pieces rather than whole addresses, so that a value shown in part is noticed too; the last
    // two come from either side of the double quote in the second address.
    for (const char* value : {"alice", "walker", "Hara", "x@example"}) {
      EXPECT_EQ(err.find(value), std::string::npos) << err;
    }
  }
}

TEST_F(OperatorsTest, AFailingFilterInARunAnswersNoValueOfARow) {
  SystemSql("UPDATE Ua_User SET cUserEmail = 'alice.walker@example.com' WHERE cUser_Id = 'u1'");
  RequestParts parts;
  // This time the filter travels inside a request, so it passes the filter check before the
  // statement fails on it. Both places where a user could see the message, the answer and stderr,
  // are searched for the address.
  parts.object = "all=\"checked\" filter=\"Fa_GetAccountDate(a.cUserEmail,1,'m')=1\"";
  testing::internal::CaptureStderr();
  const std::string result = RunAlert(Request(parts));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(Attribute(result, "success"), "1") << result;
  EXPECT_EQ(result.find("alice"), std::string::npos) << result;
  EXPECT_EQ(err.find("alice"), std::string::npos) << err;
}

}  // namespace
}  // namespace q7::test
