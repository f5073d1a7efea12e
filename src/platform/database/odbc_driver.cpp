#include "platform/database/odbc_driver.h"

#include <sqlext.h>

#include <algorithm>

#include "platform/database/odbc_connect.h"
#include "platform/database/odbc_connection_text.h"
#include "platform/database/odbc_handles.h"
#include "platform/database/odbc_session.h"
#include "platform/database/odbc_sqlite_source.h"

namespace q7 {

std::unique_ptr<DriverSession> OdbcDriver::Open(const ConnectionProperties& properties,
                                                const Settings& settings, const StopRequest& stop) {
  OdbcConnectionText text = TranslateConnectionText(properties, settings);
  // Until the data source has said what it is, its messages are read as
  // SQL Server's drivers write them.
  const OdbcErrorContext context{&DialectOf(SqlDialect::kTransactSql), text.shownAs, text.password};
  OdbcHandle environment = NewEnvironment();
  OdbcHandle handle = NewConnectionHandle(environment);
  // Drivers that cannot bound the login still connect. No login outlasts
  // the run's own bound.
  const int loginTimeoutS = std::min(text.loginTimeoutS, settings.delivery.max_run_s);
  SQLSetConnectAttr(handle.get(), SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutS)), 0);
  OdbcConnected connected =
      ConnectUnlessStopped(std::move(environment), std::move(handle), text.text, context, stop);
  std::fill(text.text.begin(), text.text.end(), '\0');
  auto session = std::make_unique<OdbcSession>(
      std::move(connected.environment), std::move(connected.connection),
      OdbcSessionOptions{text.shownAs, text.password, settings.database.command_timeout_s});
  if (DialectOf(session->Dialect()).odbc.catalogIsFile) {
    PrepareSqliteSource(*session, text.catalog);
  } else if (!text.catalog.empty()) {
    session->UseCatalog(text.catalog);
  }
  return session;
}

}  // namespace q7
