#pragma once
// The command timeout of one SQLite connection. While a statement is armed,
// SQLite's progress handler checks the clock every few thousand steps of its
// virtual machine and interrupts the statement once the timeout has passed;
// the statement then fails with SQLITE_INTERRUPT, which the session reports
// as the busy-class timeout error. Waiting for a lock is not running: the
// busy timeout bounds that.
#include <chrono>

#include "platform/error.h"

struct sqlite3;

namespace q7 {

class StatementDeadline {
 public:
  // Installs the handler on `db`; `timeoutSeconds` 0 or less: no timeout.
  StatementDeadline(sqlite3* db, int timeoutSeconds);
  ~StatementDeadline();
  StatementDeadline(const StatementDeadline&) = delete;
  StatementDeadline& operator=(const StatementDeadline&) = delete;

  // Arms the deadline for the statement run until the guard goes.
  class Armed {
   public:
    explicit Armed(StatementDeadline& deadline) : deadline_(deadline) { deadline_.Start(); }
    ~Armed() { deadline_.Stop(); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;

   private:
    StatementDeadline& deadline_;
  };

  // Whether the statement armed last was interrupted for its deadline.
  bool Expired() const { return expired_; }
  // The error of a statement interrupted for its deadline, SQLite's text
  // first.
  Error TimeoutError(const char* sqliteText) const;

 private:
  using Clock = std::chrono::steady_clock;
  static int OnProgress(void* self);
  void Start();
  void Stop() { armed_ = false; }

  sqlite3* db_;
  int timeout_seconds_;
  bool armed_ = false;
  bool expired_ = false;
  Clock::time_point deadline_{};
};

}  // namespace q7
