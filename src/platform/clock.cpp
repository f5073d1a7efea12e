/*
 * Supplies the real time and splits time points into local calendar fields, both conversions
 * sharing LocalTm.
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
};

std::tm LocalTm(std::chrono::system_clock::time_point t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  // Fills this call's own tm, where localtime would hand every thread the same static buffer.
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
  // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  return LocalDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

LocalDateTime ToLocalDateTime(std::chrono::system_clock::time_point t) {
  std::tm tm = LocalTm(t);
  return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

}  // namespace q7
