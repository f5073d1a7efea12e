/*
 * Cancels a statement that outlives its deadline, from one background thread. An Armed guard hands
 * over the statement and deadline under the mutex and wakes Watch; when the guard ends, the
 * statement is withdrawn.
 */
#include "platform/database/odbc_statement_watchdog.h"

#include <sql.h>

namespace q7 {

OdbcStatementWatchdog::~OdbcStatementWatchdog() {
  {
    // Set under the mutex, or Watch could miss it between testing ending_ and starting to wait.
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_one();
  if (thread_.joinable()) thread_.join();
}

OdbcStatementWatchdog::Armed::Armed(OdbcStatementWatchdog* watchdog, SQLHSTMT statement)
    : watchdog_(watchdog && watchdog->timeout_s_ > 0 ? watchdog : nullptr) {
  if (watchdog_) watchdog_->Arm(statement);
}

OdbcStatementWatchdog::Armed::~Armed() {
  if (watchdog_) watchdog_->Disarm();
}

bool OdbcStatementWatchdog::Expired() {
  std::lock_guard<std::mutex> lock(mutex_);
  return expired_;
}

void OdbcStatementWatchdog::Arm(SQLHSTMT statement) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = statement;
    deadline_ = Clock::now() + std::chrono::seconds(timeout_s_);
    expired_ = false;
    if (!thread_.joinable()) thread_ = std::thread([this] { Watch(); });
  }
  changed_.notify_one();
}

void OdbcStatementWatchdog::Disarm() {
  // Waits for a cancel in progress: the watchdog holds the mutex through it.
  std::lock_guard<std::mutex> lock(mutex_);
  // expired_ is kept, since OdbcStatement::Run asks for it after the guard is gone.
  armed_ = nullptr;
}

void OdbcStatementWatchdog::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!ending_) {
    if (!armed_) {
      changed_.wait(lock);
    } else if (Clock::now() < deadline_) {
      // Any wake-up, even a spurious one, leads back to the tests above.
      changed_.wait_until(lock, deadline_);
    } else {
      SQLCancel(armed_);
      expired_ = true;
      // Each armed statement is cancelled at most once.
      armed_ = nullptr;
    }
  }
}

}  // namespace q7
