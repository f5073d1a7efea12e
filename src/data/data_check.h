#pragma once
// The data checks of `q7faalert check`: rows of the account and system
// databases that would cost a run (stop it, fail it, list an asset twice,
// leave a holder of the authority untold), found by reading only. Each
// finding is one line that names the table and the row ("accinformation:
// iLastPeriod is 0 or Null: ..."); none holds a password. The statements are
// the run's own where the run has one, and otherwise parameterised and
// written, as the run's are, in SQL Server's dialect, which the SQLite driver
// rewrites (a DISTINCT selection is ordered by its own column names, as SQL
// Server requires).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/database/connection.h"
#include "platform/database/recordset.h"
#include "platform/outside/login_component.h"

namespace q7 {

using Findings = std::vector<std::string>;

// The module's last period as the run reads it. Returns the period the run
// would take, or nothing (with a finding) when the run would stop there, fail
// there, or fail on its asset statement because fa_Cards has no columns for
// the period. Throws the database's error when the setting cannot be read.
std::optional<int16_t> CheckLastPeriod(Connection& cn, Findings& findings);

// The module's writable date as the run reads it: a missing row or the zero
// date stops the run, a text that is no date fails it.
void CheckWritableDate(Connection& cn, Findings& findings);

// Account item 401 of the logged-in `login`, which the asset statement counts
// every date's period from: missing or empty is a finding.
void CheckAccountItem(LoginComponent& login, const std::string& account, const std::string& year,
                      Findings& findings);

// Holders of the alert authority in `account` and `year`, directly or as a
// member of a holding role, that have no Ua_User row: the run tells them
// nothing.
void CheckHoldersWithoutUser(Connection& cn, const std::string& account, int32_t year,
                             Findings& findings);

// The ids of a list-mode request (`ids`, as SplitIds gives them) that name
// no Ua_User row, compared as the operator statement compares them: the run
// tells nobody under them.
void CheckListedIdsWithoutUser(Connection& cn, const std::vector<std::string>& ids,
                               Findings& findings);

// Cards that the expiring-asset recordset `rsAlert` lists more than once,
// with the count of their fa_DeprTransactions rows, which the statement joins
// by card number alone. Leaves `rsAlert` on its first row.
void CheckCardsListedTwice(Recordset& rsAlert, Connection& cn, Findings& findings);

}  // namespace q7
