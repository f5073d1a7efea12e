/*
 * Reads the real-time clock, precisely or at the kernel's tick, and splits a time point into local
 * calendar fields.
 */
#include "platform/clock.h"

#include <ctime>

namespace q7 {
namespace {

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point Now() const override {
    return std::chrono::system_clock::now();
  }
  std::chrono::system_clock::time_point CoarseNow() const override {
    timespec now{};
    // A refused coarse clock costs only speed: the precise reading stands in for it.
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return Now();
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
  }
};

std::tm LocalTm(std::chrono::system_clock::time_point t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  // localtime_r fills the caller's own tm, so concurrent calls share no static buffer.
  localtime_r(&secs, &tm);
  return tm;
}

}  // namespace

const Clock& Clock::System() {
  static const SystemClock clock;
  return clock;
}

LocalDate ToLocalDate(std::chrono::system_clock::time_point t) {
  std::tm tm = LocalTm(t);
  // tm counts years from 1900 and months from 0: 5 March 2024 arrives as 124, 2, 5.
  return LocalDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

LocalDateTime ToLocalDateTime(std::chrono::system_clock::time_point t) {
  std::tm tm = LocalTm(t);
  return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

}  // namespace q7
