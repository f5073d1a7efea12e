#pragma once
// A SQL Server's name as connection texts and the settings write it: "host",
// "host,port" or "host\instance", optionally after "tcp:". Two names that
// reach the same server compare equal once normal: the host in lower case
// ("." and "(local)" are localhost), the default port 1433 written out, a port
// given beside an instance standing for the instance (no lookup is needed).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q7 {

// The normal form ("db1,1433", "db2\inst"), or nothing when `name` is none of
// the forms above (no host, a port that is no number from 1 to 65535, other
// than printable ASCII, blanks).
std::optional<std::string> NormalSqlServerName(std::string_view name);

// Whether `server` (a normal form) is one of `listed` (as the settings give
// them: entries that are no server name match nothing). An empty list allows
// none.
bool IsListedSqlServer(const std::string& server, const std::vector<std::string>& listed);

}  // namespace q7
