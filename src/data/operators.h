#pragma once
// The operators to be told: every holder of the fixed-asset alert authority in
// the account and year (directly or through a role), narrowed by the request's
// filter, or the request's explicit list of user ids.
#include <memory>
#include <string>
#include <vector>

#include "platform/database/connection.h"
#include "platform/database/recordset.h"
#include "platform/xml/xml_document.h"

namespace q7 {

// The authorities whose holders all mode tells, as a condition on cAuth_Id.
inline constexpr const char* kAlertAuthorities = "(cAuth_Id = 'FA18082' Or cAuth_Id = 'admin')";

// The description of an error that the filtered statement raised: the
// engine's own text may quote a row's value, so it goes to stderr only.
inline constexpr const char* kRecipientFilterFailed =
    "The recipient filter failed in the database; the program's standard error says why";

// The statement text of all mode: `filter`, a condition as the engine reads
// it, follows each selection's own condition after And, without parentheses
// around it; empty, it adds no condition. The parameters are account, year,
// account, year.
std::string AllModeOperatorSql(const std::string& filter);
// The user ids of list mode's `ids`: every piece between commas, untrimmed,
// empty pieces included.
std::vector<std::string> SplitIds(const std::string& ids);
// The statement text of list mode for `idCount` ids, one parameter each.
std::string ListModeOperatorSql(size_t idCount);

// The all-mode operators of `account` and `year`: the rows of the statement
// without the filter whose user the filtered statement also returns. Takes
// the filter as the engine reads it (GetOperators writes it anew from the
// request's), so that this guard holds on its own; on SQLite both statements
// read only the user, authority and role tables and call only the filter's
// functions (RunConfined).
std::shared_ptr<Recordset> AllModeOperators(Connection& cn, const std::string& filter,
                                            const std::string& account, int32_t year);

// Opens the operator recordset (cUser_id, cUser_Name, cUserEmail, cUserHand,
// localeid), client side, on its first row. With a filter, the rows are those
// of the statement without it whose user the filtered statement also returns,
// so a filter never reaches a user outside the authority. Throws 91 when a node that the mode
// needs is missing, 94 for an absent account or year, 13 for a year that is no
// number, 5 for a filter outside the grammar (recipient_filter.h), and
// database errors (an error of the filtered statement with
// kRecipientFilterFailed as its text).
std::shared_ptr<Recordset> GetOperators(XmlDocument& dom, Connection& cn);

}  // namespace q7
