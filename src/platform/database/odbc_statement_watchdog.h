#pragma once
// The command timeout of a driver that ignores SQL_ATTR_QUERY_TIMEOUT (the
// SQLite ODBC driver): while a statement runs, a thread of the session's own
// waits for its deadline and then calls SQLCancel on it, which that driver
// answers by interrupting SQLite. The thread starts with the first statement
// armed and ends with the watchdog. One statement is armed at a time.
#include <sql.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace q7 {

class OdbcStatementWatchdog {
 public:
  // `timeoutS` 0 or less: nothing is ever cancelled and no thread starts.
  explicit OdbcStatementWatchdog(int timeoutS) : timeout_s_(timeoutS) {}
  ~OdbcStatementWatchdog();
  OdbcStatementWatchdog(const OdbcStatementWatchdog&) = delete;
  OdbcStatementWatchdog& operator=(const OdbcStatementWatchdog&) = delete;

  // Watches `statement` until the guard goes; once the guard is gone no
  // cancel of it is in progress.
  class Armed {
   public:
    Armed(OdbcStatementWatchdog* watchdog, SQLHSTMT statement);
    ~Armed();
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;

   private:
    OdbcStatementWatchdog* watchdog_;
  };

  // Whether the statement armed last was cancelled at its deadline.
  bool Expired();
  int timeout_s() const { return timeout_s_; }

 private:
  using Clock = std::chrono::steady_clock;
  void Arm(SQLHSTMT statement);
  void Disarm();
  void Watch();

  const int timeout_s_;
  std::mutex mutex_;
  std::condition_variable changed_;
  SQLHSTMT armed_ = nullptr;
  Clock::time_point deadline_{};
  bool expired_ = false;
  bool ending_ = false;
  std::thread thread_;  // last: started after the state it reads
};

}  // namespace q7
