#pragma once
// What the site's ODBC configuration says, as the driver manager reads it
// (odbcinst.ini and odbc.ini, under ODBCSYSINI and ODBCINI when set): which
// driver names are registered, and what a data source or a driver entry
// holds. Only reads; nothing is loaded.
#include <string>

namespace q7 {

// Whether `name` is, letter for letter, a driver section of odbcinst.ini.
bool IsRegisteredOdbcDriver(const std::string& name);

// The value of `key` in the section `section` of odbc.ini (a data source) or
// of odbcinst.ini (a driver); "" when either is absent.
std::string DataSourceValue(const std::string& section, const std::string& key);
std::string DriverValue(const std::string& section, const std::string& key);

}  // namespace q7
