#include "suite/send_time.h"

#include <cstdio>

#include "platform/clock.h"

namespace q7 {

const std::string& SendTimeText::For(std::chrono::system_clock::time_point t) {
  // The same whole second as the local time conversion takes.
  const std::time_t second = std::chrono::system_clock::to_time_t(t);
  if (formatted_ && second == second_) return text_;
  const LocalDateTime d = ToLocalDateTime(t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  text_ = text;
  second_ = second;
  formatted_ = true;
  return text_;
}

}  // namespace q7
