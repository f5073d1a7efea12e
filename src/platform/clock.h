#pragma once
// The system clock behind a seam, so that tests can fix "now".
#include <chrono>

namespace q7 {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point Now() const = 0;
  // Now to within the kernel's tick (a few milliseconds), read without the
  // cost of a precise clock: for a bound checked before every message.
  virtual std::chrono::system_clock::time_point CoarseNow() const { return Now(); }
  // The real clock; lives for the whole process.
  static const Clock& System();
};

struct LocalDate {
  int year, month, day;
};
struct LocalDateTime {
  int year, month, day, hour, minute, second;
};
// The local calendar date and time of `t` in the process's time zone.
LocalDate ToLocalDate(std::chrono::system_clock::time_point t);
LocalDateTime ToLocalDateTime(std::chrono::system_clock::time_point t);

}  // namespace q7
