#include "data/term_data_sql.h"

#include "platform/conversions.h"

namespace q7 {

namespace {

// The item text stands inside '...' literals: a quote in it is doubled so that
// it can only ever be part of the literal.
std::string QuotedLiteralBody(const std::string& text) {
  std::string body;
  for (char c : text) {
    body += c;
    if (c == '\'') body += '\'';
  }
  return body;
}

}  // namespace

std::string TermDataSqlText(const std::string& accountItem, int16_t period) {
  const std::string a = QuotedLiteralBody(accountItem);
  const std::string p = std::to_string(period);
  // The previous period picks the comparison column: period 5 reads lDeprMonths4, and period 1
  // reads lDeprMonths0.
  const std::string p1 = std::to_string(SubtractInteger(period, 1));
  std::string sql;
  sql.reserve(1600);
  sql += "SELECT fa_Cards.sCardNum AS sCardNum, fa_Cards.sAssetNum AS sAssetNum, "
         "fa_Cards.sAssetName AS sAssetName, fa_AssetTypes.sName AS sTypeName, "
         "fa_Cards.sDeptNames AS sDeptName, ";
  sql += "fa_Cards.lLife AS lLife, Convert(decimal(18,2),fa_Cards.dblValue) AS dblValue, ";
  sql += "Convert(decimal(18,2),dblDeprT";
  sql += p;
  sql += ") AS dblDeprTotal, ";
  sql += "Convert(decimal(18,2),fa_Cards.dblBV) AS dblBV ";
  sql += "FROM (fa_Cards LEFT JOIN fa_DeprTransactions ON fa_Cards.sCardNum = "
         "fa_DeprTransactions.sCardNum) LEFT JOIN fa_AssetTypes ON fa_Cards.sTypeNum = "
         "fa_AssetTypes.sNum ";
  // The subquery picks the highest sCardID per card number among cards dated no later than the
  // period. A Null transfer or disposal date passes, a Null input date does not.
  sql += "WHERE fa_Cards.sCardID IN(SELECT Max(sCardID) FROM fa_Cards ";
  sql += "                WHERE ((dbo.Fa_GetAccountDate('";
  sql += a;
  sql += "',fa_Cards.dInputdate,'m')<= ";
  sql += p;
  sql += " ) AND (dbo.Fa_GetAccountDate('";
  sql += a;
  sql += "',fa_Cards.dTransDate,'m')<= ";
  sql += p;
  sql += " Or (fa_Cards.dTransDate) Is Null) AND (dbo.Fa_GetAccountDate('";
  sql += a;
  sql += "',fa_Cards.dDisposedate,'m')<= ";
  sql += p;
  sql += " Or (fa_Cards.dDisposeDate) Is Null)) ";
  sql += "                GROUP BY fa_Cards.sCardNum) ";
  // With period 5 and a life of 60, a card is kept when lDeprMonths4 is 59, or when lDeprMonths4
  // is 0 and lDeprMonths5 is 59 or 60.
  sql += " AND (lDeprMonths";
  sql += p1;
  sql += "=(fa_Cards.lLife-1) or (lDeprMonths";
  sql += p1;
  sql += "=0 and (lDeprMonths";
  sql += p;
  sql += "=(fa_Cards.lLife-1) or (ldeprmonths";
  sql += p;
  sql += "=fa_cards.lLife))))";
  sql += " ORDER BY fa_Cards.sCardNum";
  return sql;
}

std::string GetTermDataSql(LoginComponent& login, int16_t period) {
  std::string accountItem;
  login.GetAccountInfo(kAccountItemFirstDay, accountItem);
  return TermDataSqlText(accountItem, period);
}

}  // namespace q7
