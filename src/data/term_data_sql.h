#pragma once
// The expiring-asset statement: the latest card of each card number that is in
// the books by period P, kept when its depreciation months reach the end of its
// life in P.
#include <cstdint>
#include <string>

#include "platform/outside/login_component.h"

namespace q7 {

// The login component's account item that the statement counts periods from:
// the first day of period 1.
inline constexpr int32_t kAccountItemFirstDay = 401;

// The statement for `period`, with account item 401 of `login` as the first
// argument of every Fa_GetAccountDate. Throws the login component's error, and
// Error 6 for the period -32768 (its previous period does not exist in 16 bits).
std::string GetTermDataSql(LoginComponent& login, int16_t period);

// The same text for a given account item text, for callers that have it.
std::string TermDataSqlText(const std::string& accountItem, int16_t period);

}  // namespace q7
