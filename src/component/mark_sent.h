#pragma once
// Adopting a period that an older version told (`alert --mark-sent`): the
// dry run of a request, then every notice it finds still due recorded in the
// notice ledger as sent (reason "marked sent"; one whose operator lacks the
// contact as "no contact", as a run records it), in the per-operator
// transactions of a run. Nothing is purged, posted or sent; the delivery
// libraries are not needed. The caller keeps the ledger on
// ([delivery] once_per_period) and holds the run lock.
#include <memory>
#include <string>

#include "component/cls_get_datas.h"
#include "platform/env.h"

namespace q7 {

struct MarkedSent {
  // The instance that ran: its last_plan() is what was recorded, and
  // set_up_failure(), last_bad_rows() and last_request_well_formed() say why
  // it failed.
  std::shared_ptr<clsGetDatas> run;
  std::string result;  // the result document, as the dry run answers it
};

// Throws the registry's error when clsGetDatas cannot be created; every
// error of the run itself is in the result document.
MarkedSent MarkSentRequest(Env& env, const std::string& request);

}  // namespace q7
