#include "platform/database/odbc_connection_text.h"

#include <algorithm>
#include <span>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/database/ado_errors.h"
#include "platform/database/ascii_case.h"
#include "platform/database/odbc_installer.h"
#include "platform/database/providers.h"
#include "platform/sql_server_name.h"

namespace q7 {
namespace {

// What a request's text may say, per route: where to connect and as whom,
// never how (no keyword that loads code, writes files or sets attributes
// reaches a driver; those belong in the site's odbc.ini). Persist Security
// Info and a false Integrated Security are ADO's own and reach no driver.
constexpr std::string_view kSqlServerKeywords[] = {
    "provider", "data source", "server", "initial catalog", "user id", "uid", "password", "pwd",
    "connect timeout", "encrypt", "persist security info", "integrated security",
    "trusted_connection"};
constexpr std::string_view kOdbcKeywords[] = {
    "provider", "dsn", "data source", "driver", "initial catalog", "user id", "uid", "password",
    "pwd", "connect timeout", "persist security info", "integrated security",
    "trusted_connection"};

bool IsPrintableAscii(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

// Every driver reads printable ASCII alike, whether it takes UTF-16 or
// narrow text: what is checked here is what the driver receives.
void RequireListedKeywords(const ConnectionProperties& properties,
                           std::span<const std::string_view> listed, std::string_view route) {
  for (const auto& [keyword, value] : properties) {
    if (!IsPrintableAscii(keyword)) {
      throw BadArgumentsError("a keyword holds other than printable ASCII");
    }
    if (std::find(listed.begin(), listed.end(), keyword) == listed.end()) {
      throw BadArgumentsError("the keyword " + keyword + " is not taken from a connection text for " +
                              std::string(route) + "; set it in odbc.ini under a DSN");
    }
    if (!IsPrintableAscii(value)) {
      throw BadArgumentsError("the value of " + keyword + " holds other than printable ASCII");
    }
  }
}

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

// ADO reads Connect Timeout=0 as "wait for ever"; a run waits for a login at
// least a second and at most a minute.
constexpr int kFewestLoginSeconds = 1;
constexpr int kMostLoginSeconds = 60;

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

// Whether the driver `name` (registered, or the library a data source names
// directly) is one whose name or library holds one of `marks`.
bool DriverIsOneOf(const std::string& name, std::initializer_list<std::string_view> marks) {
  const std::string lower = LowerAscii(name + " " + DriverValue(name, "Driver"));
  for (std::string_view mark : marks) {
    if (lower.find(mark) != std::string::npos) return true;
  }
  return false;
}

bool IsSqlServerDriver(const std::string& name) {
  return DriverIsOneOf(name, {"freetds", "tdsodbc", "sql server", "msodbcsql", "sqlncli"});
}

// The SQLite ODBC driver without a data source opens (and makes) a file
// named by the connection text itself.
bool IsSqliteDriver(const std::string& name) { return DriverIsOneOf(name, {"sqlite"}); }

// The site's database password goes only to the servers the site lists.
void RequireListedServer(const std::string& server, const Settings& settings) {
  const auto normal = NormalSqlServerName(server);
  if (!normal || !IsListedSqlServer(*normal, settings.odbc.servers)) {
    throw BadArgumentsError("the server " + server + " is not one of [odbc] servers");
  }
}

OdbcConnectionText SqlServerText(const ConnectionProperties& properties, const Settings& settings) {
  RequireListedKeywords(properties, kSqlServerKeywords, "SQL Server");
  RefuseIntegratedSecurity(properties);
  auto source = Take(properties, {"data source", "server"});
  if (!source || source->empty()) throw BadArgumentsError("no Data Source is given");
  const std::string driver = settings.odbc.sqlserver_driver;
  OdbcConnectionText result;
  const std::string server = ServerValue(*source);
  RequireListedServer(server, settings);
  AppendPair(result.text, "Driver", driver);
  AppendPair(result.text, "Server", server);
  result.shownAs = "server " + server;
  if (auto catalog = Take(properties, {"initial catalog"})) {
    AppendPair(result.text, "Database", *catalog);
    result.shownAs += ", database " + *catalog;
  }
  auto user = Take(properties, {"user id", "uid"});
  if (user) AppendPair(result.text, "UID", *user);
  if (auto password = Password(properties, user, settings)) {
    AppendPair(result.text, "PWD", *password);
    result.password = *password;
  }
  const auto encrypt = Take(properties, {"encrypt"});
  const bool requireEncryption = encrypt && IsTrue(*encrypt);
  if (IsFreeTds(driver)) {
    AppendPair(result.text, "TDS_Version", "7.4");
    if (requireEncryption) AppendPair(result.text, "Encryption", "require");
  } else if (requireEncryption) {
    AppendPair(result.text, "Encrypt", "yes");
  }
  if (auto timeout = Take(properties, {"connect timeout"})) {
    result.loginTimeoutS =
        std::clamp(ParseSeconds(*timeout, "Connect Timeout"), kFewestLoginSeconds, kMostLoginSeconds);
  }
  return result;
}

// A driver by its registered name only: for a name that odbcinst.ini does not
// hold, the driver manager would load the library of that name.
std::string RegisteredDriver(const std::string& value) {
  const std::string name = WithoutBraces(value);
  const std::string lower = LowerAscii(name);
  if (name.find_first_of("/\\") != std::string::npos || lower.ends_with(".so") ||
      lower.find(".so.") != std::string::npos) {
    throw BadArgumentsError("Driver names a library file; name a driver of odbcinst.ini");
  }
  if (!IsRegisteredOdbcDriver(name)) {
    throw BadArgumentsError("Driver " + name + " is not a driver of odbcinst.ini");
  }
  return name;
}

// The server of a SQL Server data source as FreeTDS and Microsoft's driver
// read odbc.ini; "" when it names none.
std::string DataSourceServer(const std::string& dsn) {
  std::string server;
  for (const char* key : {"Server", "Servername", "Address"}) {
    if (server.empty()) server = DataSourceValue(dsn, key);
  }
  const std::string port = DataSourceValue(dsn, "Port");
  if (!server.empty() && !port.empty() && server.find(',') == std::string::npos) {
    server += "," + port;
  }
  return server;
}

// A data source's own settings stand: the request names it, its user and
// password, and nothing the data source sets (no second Driver, no file).
OdbcConnectionText OdbcText(const ConnectionProperties& properties, const Settings& settings) {
  RequireListedKeywords(properties, kOdbcKeywords, "MSDASQL");
  RefuseIntegratedSecurity(properties);
  OdbcConnectionText result;
  auto dsn = Take(properties, {"dsn", "data source"});
  auto driver = Take(properties, {"driver"});
  if (!dsn && !driver) throw BadArgumentsError("neither DSN nor Driver is given");
  if (dsn && driver) throw BadArgumentsError("both DSN and Driver are given; a DSN names its driver");
  std::string driverName;
  if (dsn) {
    AppendPair(result.text, "DSN", *dsn, Braces::kRefused);
    result.shownAs = "data source " + *dsn;
    // An unknown name would reach odbc.ini's [Default] data source.
    driverName = DataSourceValue(*dsn, "Driver");
    if (driverName.empty()) throw BadArgumentsError("DSN " + *dsn + " is not a data source of odbc.ini");
  } else {
    driverName = RegisteredDriver(*driver);
    if (IsSqliteDriver(driverName)) {
      throw BadArgumentsError("Driver " + driverName + " opens only a data source's file; name its DSN");
    }
    AppendPair(result.text, "Driver", driverName, Braces::kRefused);
    result.shownAs = "driver " + driverName;
  }
  if (IsSqlServerDriver(driverName)) {
    const std::string server = dsn ? DataSourceServer(*dsn) : std::string();
    if (server.empty()) throw BadArgumentsError("the " + result.shownAs + " names no server of [odbc] servers");
    RequireListedServer(server, settings);
  }
  if (auto catalog = Take(properties, {"initial catalog"})) result.catalog = *catalog;
  auto user = Take(properties, {"user id", "uid"});
  if (user) AppendPair(result.text, "UID", *user, Braces::kRefused);
  if (auto password = Password(properties, user, settings)) {
    AppendPair(result.text, "PWD", *password, Braces::kRefused);
    result.password = *password;
  }
  if (auto timeout = Take(properties, {"connect timeout"})) {
    result.loginTimeoutS =
        std::clamp(ParseSeconds(*timeout, "Connect Timeout"), kFewestLoginSeconds, kMostLoginSeconds);
  }
  return result;
}

}  // namespace

std::string SqliteFileOfOdbcText(const ConnectionProperties& properties) {
  const auto provider = properties.find("provider");
  if (provider == properties.end() || ProviderKindOf(provider->second) != ProviderKind::kOdbc) return "";
  auto dsn = properties.find("dsn");
  if (dsn == properties.end()) dsn = properties.find("data source");
  if (dsn == properties.end() || dsn->second.empty()) return "";
  const std::string driver = DataSourceValue(dsn->second, "Driver");
  if (driver.empty() || !IsSqliteDriver(driver)) return "";
  return DataSourceValue(dsn->second, "Database");
}

OdbcConnectionText TranslateConnectionText(const ConnectionProperties& properties,
                                           const Settings& settings) {
  auto provider = properties.find("provider");
  if (provider != properties.end() && ProviderKindOf(provider->second) == ProviderKind::kOdbc) {
    return OdbcText(properties, settings);
  }
  return SqlServerText(properties, settings);
}

}  // namespace q7
