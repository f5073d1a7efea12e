#pragma once
// The request's recipient filter is an SQL condition on the user row `a` that
// becomes part of the statement text. It is placed in parentheses, and only a
// text that cannot reach outside them, nor read another table, is accepted:
// parentheses balanced outside literals and quoted names, no statement
// separator, no comment, no parameter marker, no open literal, no subquery
// (the words SELECT, WITH and VALUES) and no IN that is not followed by a
// parenthesised list (SQLite reads `x IN some_table`). On an ODBC route no
// `{` stands outside a literal, since drivers rewrite ODBC escape sequences
// before the engine reads the text. The text is read token by token as the
// engine that runs it reads it (its dialect's Lexing, dialect.h), so that a
// quote, parenthesis or word means the same to the check as to the engine.
//
// The check is the first of two guards: the operator selection also keeps
// only users that the same statement without the filter selects, so a filter
// that slipped past the check still cannot reach anyone outside the authority.
#include <string_view>

#include "platform/database/driver.h"

namespace q7 {

// Throws Error 5 naming the fault when `filter`, read as `dialect` reads it
// after `route`, could end its parentheses or the statement, or read a table.
void CheckRecipientFilter(std::string_view filter, SqlDialect dialect, StatementRoute route);

}  // namespace q7
