#pragma once
// A test-only ODBC configuration: a temporary folder with an odbcinst.ini that
// registers the SQLite ODBC driver (as "Q7SQLite"), FreeTDS (as "FreeTDS") and
// a driver of neither kind whose library is absent (as "Q7Other"),
// and an odbc.ini of data sources, with ODBCSYSINI and ODBCINI pointing at
// them. Nothing of the machine's own ODBC set-up is read or changed.
//
// One folder serves the whole test process: the driver manager keeps the
// paths it first read, and for a while what it read of a data source, so
// each fresh configuration names its data sources anew.
#include <string>

namespace q7::test {

inline constexpr char kSqliteOdbcDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
inline constexpr char kFreeTdsDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so";

class OdbcTestConfig {
 public:
  // The process's configuration, made on first use, with no data source.
  static OdbcTestConfig& Fresh();
  static bool DriversInstalled();

  // Adds a data source on the SQLite file `database`, loading the project's
  // SQLite extension and waiting 200 ms for a locked database; `extra` holds
  // further "key=value" lines. Returns the source's name: `name` and a
  // suffix of this configuration.
  std::string AddSqliteSource(const std::string& name, const std::string& database,
                       const std::string& extra = "");
  // Adds a data source made of the "key=value" `lines`; returns its name as
  // AddSqliteSource does.
  std::string AddSource(const std::string& name, const std::string& lines);
  const std::string& dir() const { return dir_; }

  ~OdbcTestConfig();
  OdbcTestConfig(const OdbcTestConfig&) = delete;
  OdbcTestConfig& operator=(const OdbcTestConfig&) = delete;

 private:
  OdbcTestConfig();
  void WriteSources();

  std::string dir_;
  std::string sources_;
  int generation_ = 0;
};

// The project's SQLite extension, built beside the tests.
std::string ExtensionPath();

}  // namespace q7::test
