#pragma once
// The send time of a message as UA_Message keeps it: local time
// "yyyy-mm-ddThh:mm:ss". A run posts thousands of messages within one second,
// so the text is made once per second and reused.
#include <chrono>
#include <ctime>
#include <string>

namespace q7 {

class SendTimeText {
 public:
  // The text of `t`; valid until the next call.
  const std::string& For(std::chrono::system_clock::time_point t);

 private:
  bool formatted_ = false;
  std::time_t second_ = 0;
  std::string text_;
};

}  // namespace q7
