#include "notify/run_context.h"

#include "data/get_datas_members.h"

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

}  // namespace q7
