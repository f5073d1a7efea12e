#include "platform/database/odbc_connect.h"

#include <sqlext.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/error.h"
#include "platform/text_codec.h"

namespace q7 {
namespace {

// How often the waiting caller asks the stop request: a signal handler can
// only set a flag, so nothing wakes the caller when it comes.
constexpr auto kStopAskedEvery = std::chrono::milliseconds(20);

// What the connecting thread and its caller share. The handles are the
// thread's until `done`; then the caller's while it still waits, or the
// thread's to free once the caller has gone (`abandoned`).
struct ConnectAttempt {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  SQLRETURN rc = SQL_ERROR;
  OdbcHandle environment;
  OdbcHandle connection;
};

void Connect(const std::shared_ptr<ConnectAttempt>& attempt, SQLHDBC connection, std::u16string text) {
  const SQLRETURN rc = DriverConnect(connection, text);
  OdbcHandle environment, left;  // the handles of a caller that has gone
  {
    const std::lock_guard<std::mutex> lock(attempt->mutex);
    attempt->done = true;
    attempt->rc = rc;
    if (attempt->abandoned) {
      environment = std::move(attempt->environment);
      left = std::move(attempt->connection);
    }
  }
  attempt->finished.notify_one();
  if (left.get() != SQL_NULL_HANDLE && SQL_SUCCEEDED(rc)) SQLDisconnect(left.get());
}

}  // namespace

OdbcConnected ConnectUnlessStopped(OdbcHandle environment, OdbcHandle connection,
                                   std::string_view text, const OdbcErrorContext& context,
                                   const StopRequest& stop) {
  auto attempt = std::make_shared<ConnectAttempt>();
  const SQLHDBC handle = connection.get();
  attempt->environment = std::move(environment);
  attempt->connection = std::move(connection);
  std::thread connecting(Connect, attempt, handle, Utf8ToUtf16(text));
  std::unique_lock<std::mutex> lock(attempt->mutex);
  while (!attempt->finished.wait_for(lock, kStopAskedEvery, [&] { return attempt->done; })) {
    if (stop.Requested()) {
      attempt->abandoned = true;
      lock.unlock();
      connecting.detach();
      throw Error::UserInterrupt();
    }
  }
  lock.unlock();
  connecting.join();
  OdbcConnected connected{std::move(attempt->environment), nullptr};
  OdbcHandle done = std::move(attempt->connection);
  CheckOdbc(attempt->rc, SQL_HANDLE_DBC, done.get(), context);
  connected.connection = std::make_unique<OdbcConnectionHandle>(std::move(done));
  return connected;
}

}  // namespace q7
