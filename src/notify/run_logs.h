#pragma once
// The three log strings of a run, as the component hands them out. Every
// channel appends its items to one of them; the names are the ones a caller
// of the component reads.
#include <array>
#include <string>
#include <string_view>

namespace q7 {

struct RunLogs {
  std::string SmsString;
  std::string MailString;
  std::string sInfoString;
};

struct RunLogString {
  std::string_view name;
  std::string RunLogs::*text;
};

inline constexpr std::array<RunLogString, 3> kRunLogStrings = {{
    {"SmsString", &RunLogs::SmsString},
    {"MailString", &RunLogs::MailString},
    {"sInfoString", &RunLogs::sInfoString},
}};

}  // namespace q7
