#include "platform/database/statement_deadline.h"

#include <sqlite3.h>

#include <string>

#include "platform/database/sqlite_errors.h"

namespace q7 {
namespace {

// Virtual-machine steps between two looks at the clock: a look costs about
// as much as a few dozen steps, and a few thousand steps take microseconds.
constexpr int kStepsPerCheck = 4096;

}  // namespace

StatementDeadline::StatementDeadline(sqlite3* db, int timeoutSeconds)
    : db_(db), timeout_seconds_(timeoutSeconds) {
  if (timeout_seconds_ > 0) sqlite3_progress_handler(db_, kStepsPerCheck, &OnProgress, this);
}

StatementDeadline::~StatementDeadline() {
  if (timeout_seconds_ > 0) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

void StatementDeadline::Start() {
  armed_ = true;
  expired_ = false;
  deadline_ = Clock::now() + std::chrono::seconds(timeout_seconds_);
}

int StatementDeadline::OnProgress(void* self) {
  auto* deadline = static_cast<StatementDeadline*>(self);
  if (!deadline->armed_ || Clock::now() < deadline->deadline_) return 0;
  deadline->expired_ = true;
  return 1;
}

Error StatementDeadline::TimeoutError(const char* sqliteText) const {
  return SqliteError(SQLITE_INTERRUPT, std::string(sqliteText) +
                                           ": the statement ran longer than the command timeout "
                                           "of " + std::to_string(timeout_seconds_) +
                                           " s ([database] command_timeout_s)");
}

}  // namespace q7
