#pragma once
// The known name that a mistyped one most likely meant, for a hint such as
// "unknown setting sms.gatways (did you mean sms.gateways?)".
#include <string>
#include <vector>

namespace q7 {

// The candidate with the fewest single-character edits (insert, delete,
// replace, swap of neighbours) from `name`, the first such in `candidates`
// on a tie; "" when none is within a third of the name's length (at least
// two edits) and so no likely typo.
std::string NearestName(const std::string& name, const std::vector<std::string>& candidates);

}  // namespace q7
