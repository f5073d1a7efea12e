#pragma once
// The errors that the database layer raises itself, with the numbers and texts
// that ADO gives them, so that a caller sees the same error whichever engine
// is behind the connection.
#include <string_view>

#include "platform/error.h"

namespace q7 {

Error ObjectClosedError();   // 3704
Error ObjectOpenError();     // 3705
Error NoCurrentRowError();   // 3021
Error ItemNotFoundError(std::string_view name);  // 3265, naming the field asked for
Error ProviderNotFoundError();  // 3706
// 3001, with `detail` saying which argument is wrong. The detail names
// keywords only, never a value: a connection text may hold a password.
Error BadArgumentsError(std::string_view detail);

}  // namespace q7
