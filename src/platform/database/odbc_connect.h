#pragma once
// An ODBC connect that a stop request can cut short. A driver may hold
// SQLDriverConnect as long as its login timeout allows, and a signal does not
// end it (FreeTDS polls its socket again when a signal interrupts the wait),
// so the connect runs on a thread of its own, which owns the handles while
// the driver has them. The caller waits for it, asking the stop request
// meanwhile. When the stop comes first, the caller goes on without the
// connection and the thread is left to finish alone: when the driver returns,
// however late, the thread disconnects and frees the handles itself. Until
// then they stay reachable from that thread, also if the process ends first.
#include <memory>
#include <string_view>

#include "platform/database/odbc_diagnostics.h"
#include "platform/database/odbc_handles.h"
#include "platform/stop_request.h"

namespace q7 {

struct OdbcConnected {
  OdbcHandle environment;  // declared first: freed after the connection
  std::unique_ptr<OdbcConnectionHandle> connection;
};

// Connects `connection`, a handle on `environment` with its attributes set,
// with the connection text `text` (UTF-8), without prompting, and returns
// both handles. Throws the driver's error with `context` when the connect
// fails, and Error 18 (user interrupt) when `stop` is requested before the
// driver returns; the handles are not the caller's in either case.
OdbcConnected ConnectUnlessStopped(OdbcHandle environment, OdbcHandle connection,
                                   std::string_view text, const OdbcErrorContext& context,
                                   const StopRequest& stop);

}  // namespace q7
