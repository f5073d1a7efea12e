#pragma once
// Set-up of a run: account and year, the connection to the account's catalog,
// and the suite login. It never fails outward: at the first failure it stops
// where it is, and a connection that did not open shows at the run's first
// statement. Only a stop request that ends a wait for a server (Error 18)
// passes: the run was told to end, and ends there.
#include <string>

#include "component/get_datas_members.h"

namespace q7 {

// "ZKDATA_" + account + "_" + year.
std::string CatalogName(const std::string& account, const std::string& year);
// ConnString followed directly by "Initial CATALOG=" and the catalog name.
std::string AccountConnectionText(const std::string& connString, const std::string& catalog);

// Sets up the run. Returns "" when the connection is open and the login took
// place, otherwise why set-up stopped short, in one line that names what
// failed (the request's attribute, the account database and its open error,
// the login user and the login component's reason) and never a password.
std::string GetLoginAndConnection(GetDatasMembers& members);

}  // namespace q7
