#pragma once
// From the connection text that the suite writes for its OLE DB providers to
// the connection text of an ODBC driver.
//
//   Provider=SQLOLEDB (also SQLNCLI11, MSOLEDBSQL): Data Source (or Server) is
//     "host", "host,port" or "host\instance"; Initial Catalog, User ID,
//     Password and Connect Timeout as ADO reads them. They become
//       Driver={<[odbc] sqlserver_driver>};Server=host,port;Database=...;
//       UID=...;PWD=...   (and TDS_Version=7.4 when the driver is FreeTDS)
//     Encrypt=yes (or Use Encryption for Data=True) asks the driver to require
//     encryption; otherwise the driver and the server settle it.
//   Provider=MSDASQL: DSN= or Driver= and the other keywords reach the driver
//     as given; User ID, Password and Data Source stand for UID, PWD and DSN.
//     Initial Catalog is the catalog to use once connected.
//
// Both: a User ID without a password takes [odbc] password. Integrated
// Security is refused (no Kerberos or NTLM login here). No value can end its
// pair and start another: a value that holds ";" or blanks at its ends is
// enclosed in braces for SQL Server's drivers, and refused for MSDASQL, whose
// driver may not read braces (the SQLite driver takes them as part of the
// value). Refused with Error 3001, naming the keyword and never a value: a
// value that holds "}" or NUL (drivers do not read "}" inside braces alike:
// FreeTDS ends a value at the first "};"), a keyword with other than letters, digits,
// blanks, "_" and "-", a Driver given as a file path, and the keywords that
// make the driver manager or a driver load code, write files or set attributes
// (FILEDSN, SAVEFILE, DMEnvAttr, DMConnAttr, DMStmtAttr, LoadExt, TraceFile,
// DumpFile): those belong in the site's odbc.ini, under a DSN.
#include <string>

#include "platform/database/driver.h"
#include "platform/settings.h"

namespace q7 {

struct OdbcConnectionText {
  std::string text;      // for SQLDriverConnect; holds the password
  std::string shownAs;   // names the server or data source, never a secret
  std::string catalog;   // MSDASQL: the catalog to use after connecting; may be empty
  std::string password;  // the password that `text` holds, so that no message repeats it
  int loginTimeoutS = 15;  // Connect Timeout, ADO's default 15 s
};

// Whether `provider` (any letter case) is one that this translation serves.
bool IsSqlServerProvider(const std::string& provider);
bool IsOdbcProvider(const std::string& provider);

// Throws Error 3001 as described above.
OdbcConnectionText TranslateConnectionText(const ConnectionProperties& properties,
                                           const Settings& settings);

}  // namespace q7
