#pragma once
// The context that a component's channels and loop see of the run its
// members hold: fixed once the period check and the title are done.
#include "component/get_datas_members.h"
#include "notify/dispatch_loop.h"
#include "notify/run_context.h"

namespace q7 {

RunContext RunContextOf(GetDatasMembers& members);

// What the dispatch loop needs of the component that runs it.
TermDataRun TermDataRunOf(GetDatasMembers& members);

}  // namespace q7
