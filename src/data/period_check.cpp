/*
 * Gates the asset query behind two settings read in turn; each is stored in the caller's variable
 * before its zero test, so the value stays there even when the run stops.
 */
#include "data/period_check.h"

#include "data/term_data_sql.h"
#include "platform/conversions.h"

namespace q7 {

std::shared_ptr<Recordset> OpenExpiringAssets(Connection& cn,
                                              const std::function<LoginComponent&()>& login,
                                              PeriodSettings settings) {
  std::shared_ptr<Recordset> rs = cn.Execute(kLastPeriodSql);
  if (!rs->Bof()) settings.lastPeriod = ToInteger(rs->Field("cValue"));
  if (settings.lastPeriod == 0) return nullptr;
  rs->Close();

  rs = cn.Execute(kWritableDateSql);
  if (!rs->Bof()) settings.writableDate = ToDate(rs->Field("cValue"));
  if (settings.writableDate.serial == 0.0) return nullptr;
  // The same object is opened again below for the assets, so its settings row is let go first.
  rs->Close();

  const std::string sql = GetTermDataSql(login(), settings.lastPeriod);
  rs->Open(sql, cn, kCursorStatic, kLockReadOnly, -1);
  if (rs->Eof()) return nullptr;
  return rs;
}

}  // namespace q7
