#pragma once
// The set-up of a run for a command that reads what the run would read
// (check, history): the request file, then the run's own login and
// connection, so that the same connection-text and server checks apply.
#include <string>

#include "data/get_datas_members.h"

namespace q7 {

// Reads the request at `source` ("-" for standard input) into `members` and
// sets up as a run does. Returns "" when the connection is open and the
// login took place, otherwise why set-up stopped short (never a password).
// Throws Error for a request that cannot be read or is not well-formed.
std::string SetUpFromRequest(GetDatasMembers& members, const std::string& source);

}  // namespace q7
