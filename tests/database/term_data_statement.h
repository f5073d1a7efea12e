#pragma once
// The expiring-asset statement exactly as the alert builds it for a period
// and an account item text, piece by piece, so that the driver's tests run the
// very text that SQL Server receives.
#include <string>

namespace q7::test {

inline std::string TermDataStatement(int period, const std::string& accountItem) {
  const std::string p = std::to_string(period);
  const std::string p1 = std::to_string(period - 1);
  const std::string& a = accountItem;
  return "SELECT fa_Cards.sCardNum AS sCardNum, fa_Cards.sAssetNum AS sAssetNum, fa_Cards.sAssetName "
         "AS sAssetName, fa_AssetTypes.sName AS sTypeName, fa_Cards.sDeptNames AS sDeptName, " +
         std::string("fa_Cards.lLife AS lLife, Convert(decimal(18,2),fa_Cards.dblValue) AS dblValue, ") +
         "Convert(decimal(18,2),dblDeprT" + p + ") AS dblDeprTotal, " +
         "Convert(decimal(18,2),fa_Cards.dblBV) AS dblBV " +
         "FROM (fa_Cards LEFT JOIN fa_DeprTransactions ON fa_Cards.sCardNum = "
         "fa_DeprTransactions.sCardNum) LEFT JOIN fa_AssetTypes ON fa_Cards.sTypeNum = "
         "fa_AssetTypes.sNum " +
         "WHERE fa_Cards.sCardID IN(SELECT Max(sCardID) FROM fa_Cards " +
         "                WHERE ((dbo.Fa_GetAccountDate('" + a + "',fa_Cards.dInputdate,'m')<= " + p +
         " ) AND (dbo.Fa_GetAccountDate('" + a + "',fa_Cards.dTransDate,'m')<= " + p +
         " Or (fa_Cards.dTransDate) Is Null) AND (dbo.Fa_GetAccountDate('" + a +
         "',fa_Cards.dDisposedate,'m')<= " + p + " Or (fa_Cards.dDisposeDate) Is Null)) " +
         "                GROUP BY fa_Cards.sCardNum) " + " AND (lDeprMonths" + p1 +
         "=(fa_Cards.lLife-1) or (lDeprMonths" + p1 + "=0 and (lDeprMonths" + p +
         "=(fa_Cards.lLife-1) or (ldeprmonths" + p + "=fa_cards.lLife))))" +
         " ORDER BY fa_Cards.sCardNum";
}

}  // namespace q7::test
