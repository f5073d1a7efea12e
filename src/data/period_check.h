#pragma once
// The first stage of a run: the fixed-asset module's last period and writable
// date, then the expiring assets of that period.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/database/connection.h"
#include "platform/outside/login_component.h"
#include "platform/variant.h"
#include "platform/database/recordset.h"

namespace q7 {

inline constexpr const char* kLastPeriodSql =
    "select isnull(cValue,0) as cValue from accinformation where csysid = 'fa' AND cName "
    "='iLastPeriod'";
inline constexpr const char* kWritableDateSql =
    "select isnull(cValue,0) as cValue from accinformation where csysid = 'fa' AND cName "
    "='dWritableDate'";

// Where a run keeps the two settings it reads (the component's m_iLastPeriod
// and m_dWritableDate); a missing row keeps the value there.
struct PeriodSettings {
  int16_t& lastPeriod;
  Date& writableDate;
};

// Reads the two settings into `settings` and opens the expiring-asset
// recordset on `cn`: static, read-only, on its first row. `login` is asked
// for only once both settings let the run go on, so that a run that stops
// at the period check never creates the login component. Returns nullptr
// when the run stops quietly: the period is 0, the writable date is the
// zero date, or no asset expires. Throws the database, login and conversion
// errors (13, 6).
std::shared_ptr<Recordset> OpenExpiringAssets(Connection& cn,
                                              const std::function<LoginComponent&()>& login,
                                              PeriodSettings settings);

}  // namespace q7
