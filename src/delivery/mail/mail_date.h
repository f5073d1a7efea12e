#pragma once
// The Date header of a message.
#include <ctime>
#include <string>

namespace q7 {

// `when` as an RFC 5322 date-time in the local time zone with its offset, e.g.
// "Tue, 04 Mar 2025 09:05:00 +0800". English day and month names whatever the
// process locale.
std::string MailDate(std::time_t when);

}  // namespace q7
