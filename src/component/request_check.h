#pragma once
// The check of a request (`q7faalert check`, q7faalert_check): the rows that
// would cost its run, one finding each. The check sets up as the run does
// (request, connection, login) and then only reads: nothing is purged,
// posted, sent or written, and no delivery library is loaded.
#include <string>

#include "data/data_check.h"
#include "platform/env.h"
#include "platform/outside/resource_reader.h"

namespace q7 {

struct RequestCheck {
  // Why set-up stopped short ("" when it completed); there are no findings
  // then. Never holds a password.
  std::string setUpFailure;
  std::string account, year;  // as the request gives them
  Findings findings;
};

// Checks the request text `request` (named `source` in errors) with the
// settings and classes of `env`; `catalogs` are the catalogs that the run's
// resource reader would load. Throws Error for a request that is not
// well-formed or whose account or year can be no name, and the registry's
// error when a class the run needs cannot be created.
RequestCheck CheckRequest(Env& env, const std::string& request, const std::string& source,
                          const LocaleCatalogs& catalogs);

}  // namespace q7
