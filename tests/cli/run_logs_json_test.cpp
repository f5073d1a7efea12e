#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "cli/run_logs_file.h"

namespace q7 {
namespace {

std::string Written(const RunLogs& logs) {
  std::ostringstream out;
  WriteRunLogsJson(out, logs);
  return out.str();
}

// Valid text comes out byte for byte as nlohmann::json writes it; a byte
// that belongs to no valid character becomes U+FFFD.
TEST(RunLogsJson, WritesTheStringsEscapedAsTheyGo) {
  struct Case {
    std::string text;
    std::string expected;  // as read back; empty: the text itself
  };
  const Case cases[] = {
      {"", ""},
      {"u01 Lee:Q7.nb.nbalert.clssendmsg.00007;u02 王:Q7.nb.nbalert.clssendmsg.00008;", ""},
      {"quote\" back\\ slash/ \b\f\n\r\t \x01\x1F\x7F end", ""},
      {"\"\"\\\\", ""},
      {"bad \xFF byte, cut \xE4\xB8", "bad \xEF\xBF\xBD byte, cut \xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const RunLogs logs{c.text, "mail " + c.text, c.text + " info"};
    const std::string written = Written(logs);
    const auto json = nlohmann::ordered_json::parse(written);
    const std::string expected = c.expected.empty() ? c.text : c.expected;
    EXPECT_EQ(json.at("SmsString"), expected);
    EXPECT_EQ(json.at("MailString"), "mail " + expected);
    EXPECT_EQ(json.at("sInfoString"), expected + " info");
    if (c.expected.empty()) {
      EXPECT_EQ(written, json.dump());
    }
  }
}

}  // namespace
}  // namespace q7
