/*
 * Runs MarkSent on a new clsGetDatas, returned with the result because it holds the recorded plan.
 */
#include "component/mark_sent.h"

#include "component/alert_types.h"

namespace q7 {

MarkedSent MarkSentRequest(Env& env, const std::string& request) {
  MarkedSent marked{env.Create<clsGetDatas>(kClsGetDatasClassName), {}};
  marked.result = marked.run->MarkSent(request);
  return marked;
}

}  // namespace q7
