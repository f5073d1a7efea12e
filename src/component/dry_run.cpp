/*
 * Previews a request on a new clsGetDatas, kept with its result so that its plan stays readable.
 */
#include "component/dry_run.h"

#include "component/alert_types.h"

namespace q7 {

DryRun DryRunRequest(Env& env, const std::string& request) {
  DryRun dryRun{env.Create<clsGetDatas>(kClsGetDatasClassName), {}};
  dryRun.result = dryRun.run->Preview(request);
  return dryRun;
}

}  // namespace q7
