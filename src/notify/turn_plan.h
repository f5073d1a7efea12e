#pragma once
// The rule of an operator's turn, the one the run, the dry run, the row check
// before a run and `check` all follow: every switched-on channel that needs
// no contact of the operator's tells them first; then the channels that do
// tell them when at least one of those switched on has the operator's
// contact (a channel without it is still given the operator, since another
// reaches them); otherwise each notes that the operator lacks its contact.
// The note's item names the operator (cUser_Name, read as text) and is made
// for every channel that lacks the contact, told or not.
#include <vector>

#include "notify/channel.h"
#include "notify/run_context.h"
#include "platform/database/recordset.h"

namespace q7 {

enum class TurnAction { kTell, kNoteMissingContact };

struct TurnStep {
  Channel* channel;
  TurnAction action;
  bool hasContact;  // true for a channel that needs no contact
};

struct TurnPlan {
  // In the turn's order: the channels without a contact, then the others,
  // each in table order.
  std::vector<TurnStep> steps;
  // The contact channels switched on go on to tell the operator.
  bool served = false;
  // A contact channel lacks the operator's contact: the turn reads the
  // operator's name for its note.
  bool notesMissingContact = false;
};

// The plan of the turn of the operator on the current row of `rsOperator`,
// with the channels `on` (in table order). Reads nothing as text.
TurnPlan PlanTurn(const std::vector<Channel*>& on, const RunContext& run, Recordset& rsOperator);

// The column the turn reads for a missing contact's note.
inline constexpr const char* kNoteNameColumn = "cUser_Name";

}  // namespace q7
