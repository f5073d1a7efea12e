#pragma once
// The dry run of a request (`alert --dry-run`, q7faalert_dry_run): the run up
// to its first side effect, then what it would do, operator by operator and
// channel by channel, and the result document it would answer. Nothing is
// purged, posted, sent or written. A caller that must not load the delivery
// libraries (a library's settings may open an outbox or a connection) leaves
// them out of the Env: the dry run loads none.
#include <memory>
#include <string>

#include "component/cls_get_datas.h"
#include "platform/env.h"

namespace q7 {

struct DryRun {
  // The instance that ran: its last_plan() is what the run would do, and
  // set_up_failure(), last_bad_rows() and last_request_well_formed() say
  // why it would fail.
  std::shared_ptr<clsGetDatas> run;
  std::string result;  // the result document the run would answer
};

// Throws the registry's error when clsGetDatas cannot be created; every
// error of the run itself is in the result document, as Alert answers it.
DryRun DryRunRequest(Env& env, const std::string& request);

}  // namespace q7
