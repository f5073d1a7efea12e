#pragma once
// The set-up of a run for a capability that reads what the run would read
// (check, history): the request, then the run's own login and connection, so
// that the same connection-text and server checks apply.
#include <string>

#include "component/get_datas_members.h"

namespace q7 {

// Loads the request text `request` into `members` and sets up as a run does;
// `source` names the request in an error (a file name, "-" for standard
// input). Returns "" when the connection is open and the login took place,
// otherwise why set-up stopped short (never a password). Throws Error for a
// request that is not well-formed or whose account or year can be no name.
std::string SetUpFromRequest(GetDatasMembers& members, const std::string& request,
                             const std::string& source);

}  // namespace q7
