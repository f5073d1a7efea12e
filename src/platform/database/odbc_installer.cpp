/*
 * Answers questions about registered drivers and configured data sources through the installer
 * library's own readers, so that the answers match what the driver manager will find.
 */
#include "platform/database/odbc_installer.h"

#include <odbcinst.h>

#include <string_view>
#include <vector>

namespace q7 {
namespace {

constexpr int kListBytes = 64 * 1024;
constexpr int kValueBytes = 4096;

std::string ProfileValue(const std::string& section, const std::string& key, const char* file) {
  std::vector<char> value(kValueBytes, '\0');
  const int length = SQLGetPrivateProfileString(section.c_str(), key.c_str(), "", value.data(),
                                                kValueBytes, file);
  // An absent section or key yields the empty default and so looks the same as an empty value; a
  // longer value is cut to 4095 bytes.
  if (length <= 0) return "";
  return std::string(value.data(), std::min(static_cast<size_t>(length), value.size() - 1));
}

}  // namespace

bool IsRegisteredOdbcDriver(const std::string& name) {
  std::vector<char> list(kListBytes, '\0');
  WORD length = 0;
  // A list that cannot be read counts as "not registered". The buffer starts zeroed and its last
  // byte is withheld from the call, so the walk below meets a terminator.
  if (!SQLGetInstalledDrivers(list.data(), kListBytes - 1, &length)) return false;
  // Names follow one another, each ended by NUL, the list by an empty name.
  for (const char* entry = list.data(); *entry != '\0' && entry < list.data() + kListBytes - 1;
       entry += std::string_view(entry).size() + 1) {
    if (name == entry) return true;
  }
  return false;
}

std::string DataSourceValue(const std::string& section, const std::string& key) {
  return ProfileValue(section, key, "odbc.ini");
}

std::string DriverValue(const std::string& section, const std::string& key) {
  return ProfileValue(section, key, "odbcinst.ini");
}

}  // namespace q7
