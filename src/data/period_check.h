#pragma once
// The first stage of a run: the fixed-asset module's last period and writable
// date, then the expiring assets of that period.
#include <memory>

#include "data/get_datas_members.h"
#include "platform/database/recordset.h"

namespace q7 {

inline constexpr const char* kLastPeriodSql =
    "select isnull(cValue,0) as cValue from accinformation where csysid = 'fa' AND cName "
    "='iLastPeriod'";
inline constexpr const char* kWritableDateSql =
    "select isnull(cValue,0) as cValue from accinformation where csysid = 'fa' AND cName "
    "='dWritableDate'";

// Reads the two settings into m_iLastPeriod and m_dWritableDate (a missing row
// keeps the member's value) and opens the expiring-asset recordset: static,
// read-only, on its first row. Returns nullptr when the run stops quietly: the
// period is 0, the writable date is the zero date, or no asset expires.
// Throws the database, login and conversion errors (13, 6).
std::shared_ptr<Recordset> OpenExpiringAssets(GetDatasMembers& members);

}  // namespace q7
