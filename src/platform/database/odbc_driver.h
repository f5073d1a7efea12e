#pragma once
// The driver behind Provider=SQLOLEDB, SQLNCLI11, MSOLEDBSQL (SQL Server
// through the ODBC driver named by [odbc] sqlserver_driver) and MSDASQL (any
// ODBC data source), on the unixODBC driver manager. The connection text is
// translated as odbc_connection_text.h says.
//
// A data source that reports itself as SQLite is set up as the SQLite driver
// sets up its files: the catalog named by Initial Catalog must be the file
// that the data source opened (DIR/NAME.db), and DIR/ZKSystem.db is attached
// as ZKSystem unless the data source attached it already. Its functions
// (Fa_GetAccountDate and those the rewrite needs) come from the project's
// SQLite extension, which the DSN loads (LoadExt). The SQLite ODBC driver
// waits for a locked database as long as the DSN's Timeout says (in ms, 100 s
// when not set) and ignores statement timeouts.
//
// An open that fails throws the driver's error, its text naming the server or
// data source and never the password. A stop request ends the wait for the
// login (odbc_connect.h) with Error 18.
#include <memory>

#include "platform/database/driver.h"

namespace q7 {

class OdbcDriver : public Driver {
 public:
  std::unique_ptr<DriverSession> Open(const ConnectionProperties& properties,
                                      const Settings& settings,
                                      const StopRequest& stop) override;
};

}  // namespace q7
