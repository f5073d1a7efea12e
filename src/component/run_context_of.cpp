#include "component/run_context_of.h"

namespace q7 {

RunContext RunContextOf(GetDatasMembers& members) {
  return RunContext{
      members.env,
      members.m_sAccount,
      members.m_sYear,
      members.m_sTitle,
      members.m_iLastPeriod,
      [&members]() -> const std::shared_ptr<Connection>& {
        members.cn();
        return members.m_cn;
      },
      [&members]() -> const std::shared_ptr<LoginComponent>& {
        members.login();
        return members.m_login;
      },
      members.libraries,
      members.m_sSmsServer,
      members.tally,
      nullptr,
  };
}

TermDataRun TermDataRunOf(GetDatasMembers& members) {
  return TermDataRun{
      members.env,
      [&members]() -> Connection& { return members.cn(); },
      [&members]() -> LoginComponent& { return members.login(); },
      PeriodSettings{members.m_iLastPeriod, members.m_dWritableDate},
      members.m_sTitle,
      members.tally,
      members.badRows,
      [&members]() { return RunContextOf(members); },
  };
}

}  // namespace q7
