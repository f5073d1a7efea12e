#include "platform/database/odbc_connection_text.h"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/database/ado_errors.h"
#include "platform/database/ascii_case.h"

namespace q7 {
namespace {

// Keywords of the driver manager and of drivers that load code, write files
// or set handle attributes.
constexpr std::array<std::string_view, 8> kRefusedKeywords = {
    "filedsn", "savefile", "dmenvattr", "dmconnattr", "dmstmtattr", "loadext", "tracefile",
    "dumpfile"};

bool IsTrue(std::string_view value) {
  return EqualsIgnoringAsciiCase(value, "true") || EqualsIgnoringAsciiCase(value, "yes") ||
         EqualsIgnoringAsciiCase(value, "sspi") || value == "1" ||
         EqualsIgnoringAsciiCase(value, "mandatory") || EqualsIgnoringAsciiCase(value, "strict");
}

bool IsFalse(std::string_view value) {
  return value.empty() || EqualsIgnoringAsciiCase(value, "false") ||
         EqualsIgnoringAsciiCase(value, "no") || value == "0" ||
         EqualsIgnoringAsciiCase(value, "optional");
}

// The value of the first of `aliases` that is given; two of them given is
// ambiguous.
std::optional<std::string> Take(const ConnectionProperties& properties,
                                std::initializer_list<std::string_view> aliases) {
  std::optional<std::string> found;
  std::string_view foundAs;
  for (std::string_view alias : aliases) {
    auto it = properties.find(std::string(alias));
    if (it == properties.end()) continue;
    if (found) {
      throw BadArgumentsError("both " + std::string(foundAs) + " and " + std::string(alias) +
                              " are given");
    }
    found = it->second;
    foundAs = alias;
  }
  return found;
}

void RequireUsableKeyword(std::string_view keyword) {
  for (char c : keyword) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
                    c == '-';
    if (!ok) throw BadArgumentsError("the keyword " + std::string(keyword) + " holds a character that ODBC keywords cannot hold");
  }
  for (std::string_view refused : kRefusedKeywords) {
    if (keyword == refused) {
      throw BadArgumentsError("the keyword " + std::string(keyword) +
                              " is not taken from a connection text; set it in odbc.ini under a DSN");
    }
  }
}

bool NeedsBraces(std::string_view value) {
  return value.find(';') != std::string_view::npos || value.starts_with('{') ||
         value.starts_with(' ') || value.ends_with(' ');
}

// How the value of a pair may be written: SQL Server's drivers read a value in
// braces; not every driver does (the SQLite driver takes braces as part of
// the value), so for any other driver a value that would need them is refused.
enum class Braces { kWhenNeeded, kRefused };

// Appends `keyword=value;`, the value in braces when it needs them.
void AppendPair(std::string& out, std::string_view keyword, std::string_view value,
                Braces braces = Braces::kWhenNeeded) {
  if (value.find('}') != std::string_view::npos) {
    throw BadArgumentsError("the value of " + std::string(keyword) +
                            " holds \"}\", which ODBC drivers do not read alike");
  }
  if (value.find('\0') != std::string_view::npos) {
    throw BadArgumentsError("the value of " + std::string(keyword) + " holds a NUL character");
  }
  if (!NeedsBraces(value)) {
    out.append(keyword).append("=").append(value).append(";");
  } else if (braces == Braces::kWhenNeeded) {
    out.append(keyword).append("={").append(value).append("};");
  } else {
    throw BadArgumentsError("the value of " + std::string(keyword) +
                            " holds \";\" or blanks at its ends, which not every ODBC driver reads");
  }
}

// "{name}" as ADO users write a driver's name stands for the name itself.
std::string WithoutBraces(const std::string& value) {
  if (value.size() >= 2 && value.front() == '{' && value.back() == '}' &&
      value.find('}') == value.size() - 1) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

int ParseSeconds(const std::string& text, std::string_view keyword) {
  int seconds = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, seconds);
  if (ec != std::errc() || stop != end || seconds < 0) {
    throw BadArgumentsError(std::string(keyword) + " is not a number of seconds");
  }
  return seconds;
}

void RefuseIntegratedSecurity(const ConnectionProperties& properties) {
  auto integrated = Take(properties, {"integrated security", "trusted_connection"});
  if (integrated && !IsFalse(*integrated)) {
    throw BadArgumentsError(
        "Integrated Security is not supported here: give User ID, and Password or [odbc] "
        "password");
  }
}

// The password of the text, else [odbc] password when a user is named.
std::optional<std::string> Password(const ConnectionProperties& properties,
                                    const std::optional<std::string>& user,
                                    const Settings& settings) {
  auto password = Take(properties, {"password", "pwd"});
  if (!password && user && !settings.odbc.password.empty()) password = settings.odbc.password;
  return password;
}

// "host", "host,port", "host\instance" (optionally "tcp:" before) as the
// driver's Server value.
std::string ServerValue(std::string source) {
  if (source.size() > 4 && EqualsIgnoringAsciiCase(std::string_view(source).substr(0, 4), "tcp:")) {
    source.erase(0, 4);
  }
  const size_t comma = source.find(',');
  std::string host = source.substr(0, comma);
  if (comma != std::string::npos) {
    const std::string port = source.substr(comma + 1);
    int number = 0;
    auto [stop, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (ec != std::errc() || stop != port.data() + port.size() || number < 1 || number > 65535) {
      throw BadArgumentsError("the port of Data Source is not a number from 1 to 65535");
    }
    // A port given with an instance name wins: no instance lookup is needed.
    host = host.substr(0, host.find('\\'));
    source = host + "," + port;
  }
  const std::string name = host.substr(0, host.find('\\'));
  if (name.empty() || (host.find('\\') != std::string::npos && host.back() == '\\')) {
    throw BadArgumentsError("Data Source names no server");
  }
  if (name == "." || EqualsIgnoringAsciiCase(name, "(local)")) {
    source.replace(0, name.size(), "localhost");
  }
  return source;
}

bool IsFreeTds(std::string_view driver) {
  const std::string lower = LowerAscii(driver);
  return lower.find("freetds") != std::string::npos || lower.find("tdsodbc") != std::string::npos;
}

OdbcConnectionText SqlServerText(const ConnectionProperties& properties, const Settings& settings) {
  RefuseIntegratedSecurity(properties);
  auto source = Take(properties, {"data source", "server", "address", "addr", "network address"});
  if (!source || source->empty()) throw BadArgumentsError("no Data Source is given");
  const std::string driver = settings.odbc.sqlserver_driver;
  OdbcConnectionText result;
  const std::string server = ServerValue(*source);
  AppendPair(result.text, "Driver", driver);
  AppendPair(result.text, "Server", server);
  result.shownAs = "server " + server;
  if (auto catalog = Take(properties, {"initial catalog", "database"})) {
    AppendPair(result.text, "Database", *catalog);
    result.shownAs += ", database " + *catalog;
  }
  auto user = Take(properties, {"user id", "uid", "user"});
  if (user) AppendPair(result.text, "UID", *user);
  if (auto password = Password(properties, user, settings)) {
    AppendPair(result.text, "PWD", *password);
    result.password = *password;
  }
  if (auto app = Take(properties, {"application name", "app"})) AppendPair(result.text, "APP", *app);
  if (auto wsid = Take(properties, {"workstation id", "wsid"})) AppendPair(result.text, "WSID", *wsid);
  const auto encrypt = Take(properties, {"encrypt", "use encryption for data"});
  const bool requireEncryption = encrypt && IsTrue(*encrypt);
  if (IsFreeTds(driver)) {
    AppendPair(result.text, "TDS_Version", "7.4");
    if (requireEncryption) AppendPair(result.text, "Encryption", "require");
  } else if (requireEncryption) {
    AppendPair(result.text, "Encrypt", "yes");
  }
  if (auto timeout = Take(properties, {"connect timeout", "connection timeout"})) {
    result.loginTimeoutS = ParseSeconds(*timeout, "Connect Timeout");
  }
  return result;
}

OdbcConnectionText OdbcText(const ConnectionProperties& properties, const Settings& settings) {
  RefuseIntegratedSecurity(properties);
  OdbcConnectionText result;
  auto dsn = Take(properties, {"dsn", "data source"});
  auto driver = Take(properties, {"driver"});
  if (!dsn && !driver) throw BadArgumentsError("neither DSN nor Driver is given");
  if (dsn) {
    AppendPair(result.text, "DSN", *dsn, Braces::kRefused);
    result.shownAs = "data source " + *dsn;
  }
  if (driver) {
    const std::string name = WithoutBraces(*driver);
    if (name.find('/') != std::string::npos) {
      throw BadArgumentsError("Driver names a file; name a driver of odbcinst.ini");
    }
    AppendPair(result.text, "Driver", name, Braces::kRefused);
    if (!dsn) result.shownAs = "driver " + name;
  }
  if (auto catalog = Take(properties, {"initial catalog"})) result.catalog = *catalog;
  auto user = Take(properties, {"user id", "uid"});
  if (user) AppendPair(result.text, "UID", *user, Braces::kRefused);
  if (auto password = Password(properties, user, settings)) {
    AppendPair(result.text, "PWD", *password, Braces::kRefused);
    result.password = *password;
  }
  if (auto timeout = Take(properties, {"connect timeout"})) {
    result.loginTimeoutS = ParseSeconds(*timeout, "Connect Timeout");
  }
  static constexpr std::array<std::string_view, 13> kTaken = {
      "provider", "dsn", "data source", "driver", "initial catalog", "user id", "uid",
      "password", "pwd", "connect timeout", "integrated security", "trusted_connection",
      "persist security info"};
  for (const auto& [keyword, value] : properties) {
    bool taken = false;
    for (std::string_view k : kTaken) taken = taken || keyword == k;
    if (taken) continue;
    RequireUsableKeyword(keyword);
    AppendPair(result.text, keyword, value, Braces::kRefused);
  }
  return result;
}

}  // namespace

bool IsSqlServerProvider(const std::string& provider) {
  return EqualsIgnoringAsciiCase(provider, "SQLOLEDB") ||
         EqualsIgnoringAsciiCase(provider, "SQLNCLI11") ||
         EqualsIgnoringAsciiCase(provider, "MSOLEDBSQL");
}

bool IsOdbcProvider(const std::string& provider) {
  return EqualsIgnoringAsciiCase(provider, "MSDASQL");
}

OdbcConnectionText TranslateConnectionText(const ConnectionProperties& properties,
                                           const Settings& settings) {
  auto provider = properties.find("provider");
  if (provider != properties.end() && IsOdbcProvider(provider->second)) {
    return OdbcText(properties, settings);
  }
  return SqlServerText(properties, settings);
}

}  // namespace q7
