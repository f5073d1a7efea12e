/*
 * Brings a SQL Server's name to one spelling, so that plain string comparison can tell whether two
 * names mean the same server. IsListedSqlServer normalizes each listed entry as it goes but
 * compares `server` as given, so the caller must pass it through NormalSqlServerName first.
 */
#include "platform/sql_server_name.h"

#include <charconv>

#include "platform/database/ascii_case.h"

namespace q7 {
namespace {

constexpr std::string_view kDefaultPort = "1433";

// Capitals are missing because the name is in lower case by now. Colons and brackets let IPv6
// addresses such as "[::1]" through.
bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' ||
         c == ':' || c == '[' || c == ']';
}

bool IsPlainName(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsNameCharacter(c)) return false;
  }
  return true;
}

// The port as a plain decimal number, or "" when it is no port.
std::string PortNumber(std::string_view text) {
  int number = 0;
  const auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first character that is no digit, so "1433x" is caught by `stop`.
  // Writing the number anew drops leading zeros: "01433" becomes "1433".
  const bool isPort = !text.empty() && ec == std::errc() && stop == text.data() + text.size() &&
                      number >= 1 && number <= 65535;
  return isPort ? std::to_string(number) : std::string();
}

}  // namespace

std::optional<std::string> NormalSqlServerName(std::string_view name) {
  std::string text = LowerAscii(name);
  if (text.starts_with("tcp:")) text.erase(0, 4);
  const size_t comma = text.find(',');
  const std::string port = comma == std::string::npos ? std::string() : PortNumber(text.substr(comma + 1));
  std::string host = text.substr(0, comma);
  std::string instance;
  if (const size_t slash = host.find('\\'); slash != std::string::npos) {
    instance = host.substr(slash + 1);
    host.erase(slash);
    if (!IsPlainName(instance)) return std::nullopt;
  }
  // Must come before the check below, which refuses parentheses, and after the instance is split
  // off: ".\SQLEXPRESS" becomes "localhost\sqlexpress".
  if (host == "." || host == "(local)") host = "localhost";
  if (!IsPlainName(host)) return std::nullopt;
  // An empty `port` alone could also mean that none was given; with a comma it means a bad one, as
  // in "db1,0".
  if (comma != std::string::npos && port.empty()) return std::nullopt;
  // The port wins over the instance: "DB2\Inst,1500" becomes "db2,1500".
  if (!port.empty()) return host + "," + port;
  if (!instance.empty()) return host + "\\" + instance;
  return host + "," + std::string(kDefaultPort);
}

bool IsListedSqlServer(const std::string& server, const std::vector<std::string>& listed) {
  for (const std::string& entry : listed) {
    if (NormalSqlServerName(entry) == server) return true;
  }
  return false;
}

}  // namespace q7
