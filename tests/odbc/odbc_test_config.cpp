#include "odbc/odbc_test_config.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "harness/build_folder.h"

namespace q7::test {

OdbcTestConfig& OdbcTestConfig::Fresh() {
  static OdbcTestConfig config;
  config.sources_.clear();
  ++config.generation_;
  config.WriteSources();
  return config;
}

OdbcTestConfig::OdbcTestConfig() {
  char pattern[] = "/tmp/q7odbc-XXXXXX";
  if (!mkdtemp(pattern)) ADD_FAILURE() << "cannot create a temporary folder";
  dir_ = pattern;
  std::ofstream(dir_ + "/odbcinst.ini") << "[Q7SQLite]\nDriver=" << kSqliteOdbcDriver
                                       << "\n\n[FreeTDS]\nDriver=" << kFreeTdsDriver
                                       << "\n\n[Q7Other]\nDriver=/nonexistent/libq7other.so\n";
  WriteSources();
  // The driver manager unloads a driver when its last connection closes, and
  // its installer library after reading a driver's set-up. Their static data
  // then vanishes while what it points to stays allocated, which
  // LeakSanitizer reports as leaks at exit; kept loaded, nothing is reported
  // and no suppression is needed. (FreeTDS is left to the driver manager:
  // kept loaded, the libraries it brings, with their thread-local data, upset
  // LeakSanitizer's scan.)
  for (const char* library : {kSqliteOdbcDriver, "libodbcinst.so.2"}) {
    dlopen(library, RTLD_NOW | RTLD_NODELETE);
  }
  setenv("ODBCSYSINI", dir_.c_str(), 1);
  setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
}

OdbcTestConfig::~OdbcTestConfig() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void OdbcTestConfig::WriteSources() { std::ofstream(dir_ + "/odbc.ini") << sources_; }

std::string OdbcTestConfig::AddSqliteSource(const std::string& name, const std::string& database,
                                            const std::string& extra) {
  return AddSource(name, "Driver=Q7SQLite\nDatabase=" + database +
                             "\nNoCreat=1\nTimeout=200\nLoadExt=" + ExtensionPath() + "\n" + extra);
}

std::string OdbcTestConfig::AddSource(const std::string& name, const std::string& lines) {
  const std::string source = name + "_" + std::to_string(generation_);
  sources_ += "[" + source + "]\n" + lines + "\n";
  WriteSources();
  return source;
}

bool OdbcTestConfig::DriversInstalled() {
  return std::filesystem::exists(kSqliteOdbcDriver) && std::filesystem::exists(kFreeTdsDriver);
}

std::string ExtensionPath() { return BuildFolder() + "/libq7sqlite_ext.so"; }

}  // namespace q7::test
