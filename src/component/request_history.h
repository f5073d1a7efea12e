#pragma once
// The history of a request (`q7faalert history`, q7faalert_history): who was
// told what, when, on which channel and with what outcome, from the notice
// ledger of the request's account and year. It sets up as the run does
// (request, connection texts and their checks, login), then only reads.
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "notify/ledger_history.h"
#include "platform/env.h"

namespace q7 {

struct RequestHistory {
  // Why set-up stopped short ("" when it completed); nothing was read then.
  // Never holds a password.
  std::string setUpFailure;
  HistoryQuery query;  // the request's account and year, and the narrowing asked for
  std::string year;    // as the request gives it
  std::vector<NoticeRecord> records;
};

// The ledger's notices for the request text `request` (named `source` in
// errors) with the settings and classes of `env`, narrowed to `period` and
// `operatorId` where they are given. A ledger row that is partly unreadable
// is given with one line on `warnings`. Throws Error for a request that is
// not well-formed or whose account or year can be no name, for a system
// database without the ledger, and the database's own errors.
RequestHistory ReadRequestHistory(Env& env, const std::string& request, const std::string& source,
                                  std::optional<int32_t> period,
                                  std::optional<std::string> operatorId,
                                  std::ostream& warnings = std::cerr);

}  // namespace q7
