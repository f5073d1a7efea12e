/*
 * Gates the asset query behind the two module settings, so that it is neither built nor run, and
 * the login component not asked, while the period or the writable date is zero.
 */
#include "data/period_check.h"

#include "data/term_data_sql.h"
#include "platform/conversions.h"

namespace q7 {

std::shared_ptr<Recordset> OpenExpiringAssets(GetDatasMembers& members) {
  Connection& cn = members.cn();
  std::shared_ptr<Recordset> rs = cn.Execute(kLastPeriodSql);
  if (!rs->Bof()) members.m_iLastPeriod = ToInteger(rs->Field("cValue"));
  if (members.m_iLastPeriod == 0) return nullptr;
  rs->Close();

  rs = cn.Execute(kWritableDateSql);
  if (!rs->Bof()) members.m_dWritableDate = ToDate(rs->Field("cValue"));
  if (members.m_dWritableDate.serial == 0.0) return nullptr;
  rs->Close();

  const std::string sql = GetTermDataSql(members, members.m_iLastPeriod);
  // Reuses the object that held the writable date, closed just above.
  rs->Open(sql, cn, kCursorStatic, kLockReadOnly, -1);
  if (rs->Eof()) return nullptr;
  return rs;
}

}  // namespace q7
