/*
 * Feeds T-SQL text to RewriteTsql and compares the result, character for character, with the text
 * expected for SQLite. Most tests hand pairs of input and expected text to ExpectRewrites, and
 * many pairs are equal on both sides because they mark where a rewrite must stop. Four forms are
 * covered: isnull calls, the dbo. prefix of calls, the double dot of three-part names, and Convert
 * to decimal. Later tests cover the nesting bound, text inside literals and comments, and whole
 * statements in which several forms meet.
 */
#include "platform/database/tsql_rewrite.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "term_data_statement.h"

namespace q7 {
namespace {

struct RewriteCase {
  const char* input;
  const char* expected;
};

// Uses EXPECT, so one wrong pair does not hide the results of those after it, and prints the input
// that went wrong.
void ExpectRewrites(std::initializer_list<RewriteCase> cases) {
  for (const RewriteCase& c : cases) EXPECT_EQ(RewriteTsql(c.input), c.expected) << c.input;
}

TEST(TsqlRewriteTest, IsnullBecomesIfnullOnlyAsAFunctionName) {
  // The name has to stand alone and be followed by a parenthesis, with blanks allowed between. A
  // longer word, a name behind a dot and a column called isnull stay as they are. The new name is
  // lower case whatever the case of the old.
  ExpectRewrites({
      {"select isnull(cValue,0) as cValue from accinformation where csysid = 'fa' AND cName "
       "='iLastPeriod'",
       "select ifnull(cValue,0) as cValue from accinformation where csysid = 'fa' AND cName "
       "='iLastPeriod'"},
      {"ISNULL (a, 0)+IsNull(b,1)", "ifnull (a, 0)+ifnull(b,1)"},
      {"myisnull(a), isnull_x(a), t.isnull(a)", "myisnull(a), isnull_x(a), t.isnull(a)"},
      {"select isnull from t", "select isnull from t"},
  });
}

TEST(TsqlRewriteTest, DboPrefixIsDroppedFromFunctionCallsOnly) {
  // What decides is the parenthesis after the following name: dbo.f (1) is a call and loses its
  // prefix, while dbo.t is a table and keeps it.
  ExpectRewrites({
      {"dbo.Fa_GetAccountDate('x',d,'m')", "Fa_GetAccountDate('x',d,'m')"},
      {"DBO.f (1)", "f (1)"},
      {"select * from dbo.t", "select * from dbo.t"},
      {"select dbo from t", "select dbo from t"},
  });
}

TEST(TsqlRewriteTest, ThreePartNamesLoseTheEmptyOwner) {
  // The two dots become one only between names, plain or bracketed; between digits they stay.
  ExpectRewrites({
      {"delete from ZKSystem..UA_Message where nMsgType = 312058",
       "delete from ZKSystem.UA_Message where nMsgType = 312058"},
      {"select a.x from zksystem..Ua_User a", "select a.x from zksystem.Ua_User a"},
      {"[ZKSystem]..[UA_Message]", "[ZKSystem].[UA_Message]"},
      {"select 1..2", "select 1..2"},
  });
}

TEST(TsqlRewriteTest, DecimalConvertBecomesTheDecimalFunction) {
  // The expression moves to the front and keeps its own blanks, while precision and scale follow
  // it without any. A missing scale becomes 0, and a missing precision 18. The end of the
  // expression is found by counting parentheses outside literals, so the one in '1)2' closes
  // nothing and the comma in f(a,b) separates nothing.
  ExpectRewrites({
      {"Convert(decimal(18,2),fa_Cards.dblValue)", "q7_decimal(fa_Cards.dblValue,18,2)"},
      {"CONVERT( DECIMAL ( 10 , 4 ) , (a+b)*(c) )", "q7_decimal( (a+b)*(c) ,10,4)"},
      {"convert(numeric(9),x)", "q7_decimal(x,9,0)"},
      {"convert(decimal,x)", "q7_decimal(x,18,0)"},
      {"Convert(decimal(18,2),isnull(x,0))", "q7_decimal(ifnull(x,0),18,2)"},
      {"Convert(decimal(18,1),Convert(decimal(18,3),x))", "q7_decimal(q7_decimal(x,18,3),18,1)"},
      {"Convert(decimal(18,2),'1)2')", "q7_decimal('1)2',18,2)"},
      {"Convert(decimal(18,2),f(a,b))", "q7_decimal(f(a,b),18,2)"},
      {"Convert(varchar(9),Convert(decimal(9,1),x))", "Convert(varchar(9),q7_decimal(x,9,1))"},
      {"Convert(decimal(18,2),a)+Convert(decimal(9,1),(b))", "q7_decimal(a,18,2)+q7_decimal((b),9,1)"},
  });
}

TEST(TsqlRewriteTest, OtherConvertFormsPassUnchanged) {
  // A style argument, a missing closing parenthesis, a precision that is no number or a longer
  // word leaves the Convert as written. The last two cases show that each Convert is decided by
  // itself: the inner one is rewritten although the outer one around it stays.
  ExpectRewrites({
      {"Convert(varchar(10),x)", "Convert(varchar(10),x)"},
      {"Convert(decimal(18,2),x,1)", "Convert(decimal(18,2),x,1)"},
      {"Convert(decimal(18,2),x", "Convert(decimal(18,2),x"},
      {"Convert(decimal(a,2),x)", "Convert(decimal(a,2),x)"},
      {"converted(decimal(18,2),x)", "converted(decimal(18,2),x)"},
      {"Convert(decimal(18,2),Convert(decimal(9,1),y),1)", "Convert(decimal(18,2),q7_decimal(y,9,1),1)"},
      {"Convert(decimal(18,2),Convert(decimal(9,1),y)", "Convert(decimal(18,2),q7_decimal(y,9,1)"},
  });
}

// Depth 2 around x gives Convert(decimal(18,2),Convert(decimal(18,2),x)).
std::string NestedConverts(size_t depth, std::string_view inner) {
  std::string sql;
  for (size_t i = 0; i < depth; ++i) sql += "Convert(decimal(18,2),";
  sql += inner;
  sql.append(depth, ')');
  return sql;
}

// Builds the text expected for NestedConverts of the same depth. The type now trails the
// expression, so the closing part repeats with it: depth 2 around x gives
// q7_decimal(q7_decimal(x,18,2),18,2).
std::string NestedDecimals(size_t depth, std::string_view inner) {
  std::string sql;
  for (size_t i = 0; i < depth; ++i) sql += "q7_decimal(";
  sql += inner;
  for (size_t i = 0; i < depth; ++i) sql += ",18,2)";
  return sql;
}

TEST(TsqlRewriteTest, ConvertsNestUpToTheBoundAndNoDeeper) {
  struct Case {
    size_t depth;
    bool refused;
  };
  // The first two depths pin the bound from both sides. The depth of 16000 must end in the same
  // error, so the text's nesting may not exhaust the stack first.
  for (const Case c : {Case{kDeepestConvert, false}, Case{kDeepestConvert + 1, true},
                       Case{16000, true}}) {
    const std::string sql = "select " + NestedConverts(c.depth, "x") + " from t";
    if (!c.refused) {
      EXPECT_EQ(RewriteTsql(sql), "select " + NestedDecimals(c.depth, "x") + " from t");
      continue;
    }
    try {
      RewriteTsql(sql);
      // Reached only when RewriteTsql returns normally, which for a refused depth is the failure.
      ADD_FAILURE() << c.depth << " nested Converts were rewritten";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), errnum::kInvalidArgument) << c.depth;
      // The number is written out here and not taken from kDeepestConvert, so a new bound means a
      // change in this line too.
      EXPECT_NE(e.description().find("64"), std::string::npos) << e.description();
    }
  }
}

TEST(TsqlRewriteTest, ManyConvertsSideBySideAreAllRewritten) {
  // Nesting that ends lets the next Convert start from the outermost level.
  std::string sql, expected;
  // Every group goes right up to the bound. A depth count not wound back at the end of a group
  // would refuse the second one.
  for (int i = 0; i < 2000; ++i) {
    sql += NestedConverts(kDeepestConvert, "x") + "+";
    expected += NestedDecimals(kDeepestConvert, "x") + "+";
  }
  EXPECT_EQ(RewriteTsql(sql + "0"), expected + "0");
}

TEST(TsqlRewriteTest, LiteralsQuotedNamesAndCommentsAreNeverRewritten) {
  // Rewriting resumes right after the closing quote, the line end or the end of the comment. A
  // doubled quote does not close a literal, and a literal left open runs to the end of the text.
  ExpectRewrites({
      {"select 'isnull(x) dbo.f( a..b Convert(decimal(18,2),y)' from t",
       "select 'isnull(x) dbo.f( a..b Convert(decimal(18,2),y)' from t"},
      {"where a = 'it''s isnull(' and isnull(b,0)=1", "where a = 'it''s isnull(' and ifnull(b,0)=1"},
      {"select \"isnull(\" from [dbo.f(]", "select \"isnull(\" from [dbo.f(]"},
      {"-- isnull(\nisnull(", "-- isnull(\nifnull("},
      {"/* dbo.f( */ dbo.f(", "/* dbo.f( */ f("},
      {"select 'unclosed isnull(", "select 'unclosed isnull("},
  });
}

TEST(TsqlRewriteTest, ExpiringAssetStatementForPeriod12) {
  // Three Converts and three dbo. prefixes change; the rest, runs of blanks included, must come
  // through as built. Period 12 puts columns numbered 11 and 12 into the condition.
  const std::string expected =
      "SELECT fa_Cards.sCardNum AS sCardNum, fa_Cards.sAssetNum AS sAssetNum, fa_Cards.sAssetName AS "
      "sAssetName, fa_AssetTypes.sName AS sTypeName, fa_Cards.sDeptNames AS sDeptName, "
      "fa_Cards.lLife AS lLife, q7_decimal(fa_Cards.dblValue,18,2) AS dblValue, "
      "q7_decimal(dblDeprT12,18,2) AS dblDeprTotal, "
      "q7_decimal(fa_Cards.dblBV,18,2) AS dblBV "
      "FROM (fa_Cards LEFT JOIN fa_DeprTransactions ON fa_Cards.sCardNum = "
      "fa_DeprTransactions.sCardNum) LEFT JOIN fa_AssetTypes ON fa_Cards.sTypeNum = "
      "fa_AssetTypes.sNum "
      "WHERE fa_Cards.sCardID IN(SELECT Max(sCardID) FROM fa_Cards "
      "                WHERE ((Fa_GetAccountDate('2009-01-01',fa_Cards.dInputdate,'m')<= 12 ) AND "
      "(Fa_GetAccountDate('2009-01-01',fa_Cards.dTransDate,'m')<= 12 Or (fa_Cards.dTransDate) Is "
      "Null) AND (Fa_GetAccountDate('2009-01-01',fa_Cards.dDisposedate,'m')<= 12 Or "
      "(fa_Cards.dDisposeDate) Is Null)) "
      "                GROUP BY fa_Cards.sCardNum) "
      " AND (lDeprMonths11=(fa_Cards.lLife-1) or (lDeprMonths11=0 and (lDeprMonths12=(fa_Cards.lLife-1) "
      "or (ldeprmonths12=fa_cards.lLife))))"
      " ORDER BY fa_Cards.sCardNum";
  EXPECT_EQ(RewriteTsql(test::TermDataStatement(12, "2009-01-01")), expected);
}

TEST(TsqlRewriteTest, AccountItemTextThatLooksLikeAFormStaysText) {
  // The item lands between quotes and holds three of the forms. They stay, while the dbo. in front
  // of the call around them is dropped.
  const std::string statement = test::TermDataStatement(3, "dbo.x( a..b isnull(");
  const std::string rewritten = RewriteTsql(statement);
  EXPECT_NE(rewritten.find("Fa_GetAccountDate('dbo.x( a..b isnull(',fa_Cards.dInputdate"),
            std::string::npos);
}

TEST(TsqlRewriteTest, RecipientStatementShapes) {
  // The question marks keep their number and order, on which the binding of values by position
  // depends.
  ExpectRewrites({
      {"SELECT cUser_id, cUser_Name, cUserEmail, cUserHand, localeid FROM ZKSystem..ua_user WHERE "
       "cUser_id IN (SELECT a.cUser_Id FROM zksystem..Ua_User a WHERE a.cUser_Id IN (SELECT DISTINCT "
       "cUser_Id FROM zksystem..ua_holdauth WHERE cacc_id = ? AND iYear = ? AND iisuser = 1 AND "
       "(cAuth_Id = 'FA18082' OR cAuth_Id = 'admin')) AND isnull(a.cUserEmail,'') <> '' UNION SELECT "
       "a.cUser_Id FROM zksystem..Ua_User a WHERE a.cUser_Id IN (SELECT DISTINCT cUser_Id FROM "
       "zksystem..UA_role WHERE cGroup_Id IN (SELECT DISTINCT cUser_Id FROM zksystem..ua_holdauth "
       "WHERE cacc_id = ? AND iYear = ? AND iisuser = 0)))",
       "SELECT cUser_id, cUser_Name, cUserEmail, cUserHand, localeid FROM ZKSystem.ua_user WHERE "
       "cUser_id IN (SELECT a.cUser_Id FROM zksystem.Ua_User a WHERE a.cUser_Id IN (SELECT DISTINCT "
       "cUser_Id FROM zksystem.ua_holdauth WHERE cacc_id = ? AND iYear = ? AND iisuser = 1 AND "
       "(cAuth_Id = 'FA18082' OR cAuth_Id = 'admin')) AND ifnull(a.cUserEmail,'') <> '' UNION SELECT "
       "a.cUser_Id FROM zksystem.Ua_User a WHERE a.cUser_Id IN (SELECT DISTINCT cUser_Id FROM "
       "zksystem.UA_role WHERE cGroup_Id IN (SELECT DISTINCT cUser_Id FROM zksystem.ua_holdauth "
       "WHERE cacc_id = ? AND iYear = ? AND iisuser = 0)))"},
      {"SELECT cUser_id FROM ZKSystem..ua_user WHERE cUser_id IN (?,?,?)",
       "SELECT cUser_id FROM ZKSystem.ua_user WHERE cUser_id IN (?,?,?)"},
  });
}

}  // namespace
}  // namespace q7
