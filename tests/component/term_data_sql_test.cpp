// The expiring-asset statement text and the period check's stops.
#include "data/term_data_sql.h"

#include <gtest/gtest.h>

#include "fixtures/alert_fixture.h"
#include "platform/error.h"

namespace q7::test {
namespace {

// Builds the full statement for an account item, a period and the period before it. The comparison
// is exact, so the runs of blanks and the mixed spelling of column names are part of the expected
// text. The item goes in as it stands between single quotes, so a caller must pass it with its
// quotes already doubled.
std::string Expected(const std::string& a, const std::string& p, const std::string& p1) {
  // The last condition picks cards by their depreciated months. For period 12 and a life of 60, a
  // card matches when lDeprMonths11 is 59, or when lDeprMonths11 is 0 and lDeprMonths12 is 59 or
  // 60.
  return "SELECT fa_Cards.sCardNum AS sCardNum, fa_Cards.sAssetNum AS sAssetNum, "
         "fa_Cards.sAssetName AS sAssetName, fa_AssetTypes.sName AS sTypeName, "
         "fa_Cards.sDeptNames AS sDeptName, fa_Cards.lLife AS lLife, "
         "Convert(decimal(18,2),fa_Cards.dblValue) AS dblValue, Convert(decimal(18,2),dblDeprT" +
         p + ") AS dblDeprTotal, Convert(decimal(18,2),fa_Cards.dblBV) AS dblBV FROM (fa_Cards "
         "LEFT JOIN fa_DeprTransactions ON fa_Cards.sCardNum = fa_DeprTransactions.sCardNum) "
         "LEFT JOIN fa_AssetTypes ON fa_Cards.sTypeNum = fa_AssetTypes.sNum WHERE "
         "fa_Cards.sCardID IN(SELECT Max(sCardID) FROM fa_Cards                 WHERE "
         "((dbo.Fa_GetAccountDate('" + a + "',fa_Cards.dInputdate,'m')<= " + p +
         " ) AND (dbo.Fa_GetAccountDate('" + a + "',fa_Cards.dTransDate,'m')<= " + p +
         " Or (fa_Cards.dTransDate) Is Null) AND (dbo.Fa_GetAccountDate('" + a +
         "',fa_Cards.dDisposedate,'m')<= " + p +
         " Or (fa_Cards.dDisposeDate) Is Null))                 GROUP BY fa_Cards.sCardNum)  "
         "AND (lDeprMonths" + p1 + "=(fa_Cards.lLife-1) or (lDeprMonths" + p1 +
         "=0 and (lDeprMonths" + p + "=(fa_Cards.lLife-1) or (ldeprmonths" + p +
         "=fa_cards.lLife)))) ORDER BY fa_Cards.sCardNum";
}

// The earlier period is plain subtraction: 12 gives 11, 1 gives 0 and -5 gives -6. Building the
// text rejects neither a period below 1 nor an empty item.
TEST(TermDataSqlTest, TextForPeriodsOneTwelveAndAnEmptyAccountItem) {
  EXPECT_EQ(TermDataSqlText("2026-01-01", 12), Expected("2026-01-01", "12", "11"));
  EXPECT_EQ(TermDataSqlText("2026-01-01", 1), Expected("2026-01-01", "1", "0"));
  EXPECT_EQ(TermDataSqlText("", -5), Expected("", "-5", "-6"));
}

TEST(TermDataSqlTest, AQuoteInTheAccountItemStaysInsideItsLiteral) {
  EXPECT_EQ(TermDataSqlText("x'y", 3), Expected("x''y", "3", "2"));
}

// -32768 minus 1 is -32769, which a 16-bit number cannot hold, so the call must throw before any
// text comes back. FAIL marks the case where it returns.
TEST(TermDataSqlTest, LowestPeriodOverflows) {
  try {
    TermDataSqlText("2026-01-01", -32768);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), errnum::kOverflow);
  }
}

using PeriodCheckTest = AlertFixture;

// All cases share one database and differ only in the settings rows. A flag of 0 is a run that
// stops without an error, 1 a run that goes on, and another number is the error that ended it. The
// zero date counts as unset only at midnight: at noon its serial is 0.5. The period -32768 can be
// read, but the period before it overflows.
TEST_F(PeriodCheckTest, SettingsDecideWhetherTheRunGoesOn) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  AddExpiringAsset(1, "C1", "Desk");
  struct Case {
    const char* what;
    std::string settingsSql;  // replaces the fixture's settings rows
    std::string success;      // the result's flag
  } cases[] = {
      {"no iLastPeriod row", "('fa','dWritableDate','2026-12-01')", "0"},
      {"iLastPeriod Null", "('fa','iLastPeriod',NULL),('fa','dWritableDate','2026-12-01')", "0"},
      {"iLastPeriod 0", "('fa','iLastPeriod','0'),('fa','dWritableDate','2026-12-01')", "0"},
      {"no dWritableDate row", "('fa','iLastPeriod','12')", "0"},
      {"dWritableDate Null", "('fa','iLastPeriod','12'),('fa','dWritableDate',NULL)", "0"},
      {"zero date", "('fa','iLastPeriod','12'),('fa','dWritableDate','1899-12-30')", "0"},
      {"zero date at noon", "('fa','iLastPeriod','12'),('fa','dWritableDate','1899-12-30 12:00')",
       "1"},
      {"period 12.5 rounds to 12", "('fa','iLastPeriod','12.5'),('fa','dWritableDate','2026-12-01')",
       "1"},
      {"period not a number", "('fa','iLastPeriod','twelve'),('fa','dWritableDate','2026-12-01')",
       "13"},
      {"period out of range", "('fa','iLastPeriod','40000'),('fa','dWritableDate','2026-12-01')",
       "6"},
      {"date not a date", "('fa','iLastPeriod','12'),('fa','dWritableDate','soon')", "13"},
      {"lowest period", "('fa','iLastPeriod','-32768'),('fa','dWritableDate','2026-12-01')", "6"},
  };
  for (const Case& c : cases) {
    AccountSql("DELETE FROM accinformation; INSERT INTO accinformation VALUES " + c.settingsSql);
    const std::string result = RunAlert(Request({}));
    EXPECT_EQ(Attribute(result, "success"), c.success) << c.what << ": " << result;
  }
  // Two of the cases go on, yet one message is left, so a later run does not add to the messages
  // of an earlier one.
  EXPECT_EQ(SystemCount("SELECT count(*) FROM UA_Message"), 1) << "the last run that went on";
}

// With the settings rows deleted, a new instance would stop with 0, as the case without an
// iLastPeriod row does. Success here therefore shows that the second run used the values held in
// the instance's members.
TEST_F(PeriodCheckTest, SecondRunOnOneInstanceKeepsTheFirstRunsSettings) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  AddExpiringAsset(1, "C1", "Desk");
  auto getDatas = NewGetDatas();
  EXPECT_EQ(Attribute(getDatas->Alert(Request({}), 0), "success"), "1");
  AccountSql("DELETE FROM accinformation");
  // The first run closed its connection: the instance's connection is reused
  // only through a new set-up, which opens it again.
  const std::string second = getDatas->Alert(Request({}), 0);
  EXPECT_EQ(Attribute(second, "success"), "1") << second;
  EXPECT_EQ(getDatas->members().m_iLastPeriod, 12);
}

// No asset is added, so the statement returns no rows. The flag 0 instead of an error number shows
// that the recipient query was not reached, and the empty title that its step was not either.
TEST_F(PeriodCheckTest, QueryWithoutRowsStopsBeforeTitleAndRecipients) {
  AddOperator("u1", "Lee", nullptr, nullptr);
  auto getDatas = NewGetDatas();
  RequestParts requestParts;
  requestParts.withNotify = false;  // the recipient query would fail without Notify
  EXPECT_EQ(Attribute(getDatas->Alert(Request(requestParts), 0), "success"), "0");
  EXPECT_TRUE(getDatas->members().m_sTitle.empty());
}

}  // namespace
}  // namespace q7::test
