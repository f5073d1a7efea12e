#pragma once
// The request's recipient filter is a condition on the user row `a`, read by
// a small grammar that is the same for every engine (filter_tokens.h for its
// tokens):
//
//   condition   := conjunction { OR conjunction }
//   conjunction := negation { AND negation }
//   negation    := NOT negation | '(' condition ')' | predicate
//   predicate   := value ( compare value
//                        | [NOT] LIKE value [ESCAPE string]
//                        | [NOT] IN '(' literal { ',' literal } ')'
//                        | [NOT] BETWEEN value AND value
//                        | IS [NOT] NULL )
//   compare     := = | <> | != | < | > | <= | >=
//   value       := column | literal | function '(' value { ',' value } ')'
//   column      := [a '.'] one of cUser_Id cUser_Name cUserEmail cUserHand localeid
//   literal     := string | N-string | [-] number
//
// Keywords, the alias, column and function names are read in any letter
// case; the functions are those of filter_functions.h. Nesting is bounded.
// The statement never carries the request's text: the filter is written anew
// from its parse, in the dialect of the connection, token for token in the
// order given (so an OR binds as written), columns as a.<name>, keywords in
// capitals.
#include <string>
#include <string_view>

#include "platform/database/dialect.h"

namespace q7 {

// How deep parentheses, NOT and function calls may nest in a filter.
inline constexpr size_t kDeepestFilter = 32;

// `filter` written anew in `dialect`. An empty filter stays empty and one of
// blanks only stays as it is (appended so, the database refuses it). Throws
// Error 5 naming the first token outside the grammar and its offset.
std::string WriteRecipientFilter(std::string_view filter, SqlDialect dialect);

}  // namespace q7
