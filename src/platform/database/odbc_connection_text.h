#pragma once
// From the connection text that the suite writes for its OLE DB providers to
// the connection text of an ODBC driver. A request's text says where to
// connect and as whom, never how: each route takes only the keywords below
// (and Persist Security Info, a false Integrated Security, which reach no
// driver), every value printable ASCII, so that a driver reads what was
// checked whether it takes UTF-16 or narrow text.
//
//   Provider=SQLOLEDB (also SQLNCLI11, MSOLEDBSQL): Data Source (or Server) is
//     "host", "host,port" or "host\instance"; Initial Catalog, User ID (UID),
//     Password (PWD) and Connect Timeout as ADO reads them. They become
//       Driver={<[odbc] sqlserver_driver>};Server=host,port;Database=...;
//       UID=...;PWD=...   (and TDS_Version=7.4 when the driver is FreeTDS)
//     Encrypt=yes asks the driver to require encryption; otherwise the
//     driver and the server settle it.
//   Provider=MSDASQL: DSN= (or Data Source=), a data source of odbc.ini whose
//     own settings stand, or Driver=, a driver registered in odbcinst.ini by
//     that very name (never a library file: for a name it does not hold, the
//     driver manager would load the library of that name; not the SQLite
//     driver, which without a data source makes a file named by the text);
//     User ID (UID), Password (PWD); Initial Catalog is the catalog to use
//     once connected.
//
// Both: a User ID without a password takes [odbc] password. A SQL Server
// (the first route, or a data source of a SQL Server driver with its Server,
// Servername or Address and Port) must be one of [odbc] servers: the site's
// password goes nowhere else. Integrated Security is refused (no Kerberos or
// NTLM login here). No value can end its pair and start another: a value
// that holds ";" or blanks at its ends is enclosed in braces for SQL Server's
// drivers, and refused for MSDASQL, whose driver may not read braces (the
// SQLite driver takes them as part of the value). Refused with Error 3001,
// naming the keyword and never a password: any other keyword, a value that
// is not printable ASCII or holds "}" (drivers do not read "}" inside braces
// alike: FreeTDS ends a value at the first "};"), a Driver that is a file or
// not registered, DSN and Driver together, a DSN that odbc.ini does not hold
// (it would reach the [Default] data source), a server not listed.
#include <string>

#include "platform/database/driver.h"
#include "platform/settings.h"

namespace q7 {

struct OdbcConnectionText {
  std::string text;      // for SQLDriverConnect; holds the password
  std::string shownAs;   // names the server or data source, never a secret
  std::string catalog;   // MSDASQL: the catalog to use after connecting; may be empty
  std::string password;  // the password that `text` holds, so that no message repeats it
  int loginTimeoutS = 15;  // Connect Timeout (ADO's default 15 s), kept within 1 to 60 s
};

// Throws Error 3001 as described above.
OdbcConnectionText TranslateConnectionText(const ConnectionProperties& properties,
                                           const Settings& settings);

// The database file that an MSDASQL text opens when its DSN (or Data Source)
// is a data source of the SQLite driver: that data source's Database; "" for
// any other text. Loads nothing.
std::string SqliteFileOfOdbcText(const ConnectionProperties& properties);

}  // namespace q7
