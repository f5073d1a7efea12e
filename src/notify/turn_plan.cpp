#include "notify/turn_plan.h"

namespace q7 {

TurnPlan PlanTurn(const std::vector<Channel*>& on, const RunContext& run, Recordset& rsOperator) {
  TurnPlan plan;
  for (Channel* channel : on) {
    if (!channel->NeedsContact()) plan.steps.push_back({channel, TurnAction::kTell, true});
  }
  const size_t firstContact = plan.steps.size();
  for (Channel* channel : on) {
    if (!channel->NeedsContact()) continue;
    const bool hasContact = channel->HasContact(run, rsOperator);
    plan.served = plan.served || hasContact;
    plan.notesMissingContact = plan.notesMissingContact || !hasContact;
    plan.steps.push_back({channel, TurnAction::kTell, hasContact});
  }
  if (!plan.served) {
    for (size_t i = firstContact; i < plan.steps.size(); ++i) {
      plan.steps[i].action = TurnAction::kNoteMissingContact;
    }
  }
  return plan;
}

}  // namespace q7
