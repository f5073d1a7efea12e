#include "component/request_history.h"

#include <utility>

#include "component/request_set_up.h"
#include "component/get_datas_members.h"
#include "platform/conversions.h"

namespace q7 {

RequestHistory ReadRequestHistory(Env& env, const std::string& request, const std::string& source,
                                  std::optional<int32_t> period,
                                  std::optional<std::string> operatorId, std::ostream& warnings) {
  GetDatasMembers members(env);
  RequestHistory history;
  history.setUpFailure = SetUpFromRequest(members, request, source);
  if (!history.setUpFailure.empty()) return history;
  history.query.account = members.m_sAccount;
  history.query.receipts = env.settings().delivery.receipts;
  history.query.year = ToLong(Variant(members.m_sYear));
  history.query.period = period;
  history.query.operatorId = std::move(operatorId);
  history.year = members.m_sYear;
  history.records = ReadNoticeHistory(members.cn(), history.query, warnings);
  return history;
}

}  // namespace q7
