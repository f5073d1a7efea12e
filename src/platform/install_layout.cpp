#include "platform/install_layout.h"

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace q7 {
namespace {

namespace fs = std::filesystem;

std::string FolderOf(const fs::path& file) {
  std::error_code ec;
  fs::path resolved = fs::canonical(file, ec);
  if (ec) resolved = file;
  return resolved.parent_path().string();
}

bool IsFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool IsFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The first line of the marker file in `codeDirectory`, or "".
std::string MarkedResources(const std::string& codeDirectory) {
  std::ifstream marker(fs::path(codeDirectory) / kResourcesMarker);
  std::string line;
  if (!marker || !std::getline(marker, line)) return {};
  return line;
}

// The installed prefix of code in `codeDirectory`: <prefix>/bin for the
// program, <prefix>/lib/q7faalert for libq7faalert.so.
fs::path InstallPrefixOf(const std::string& codeDirectory) {
  const fs::path folder(codeDirectory);
  if (folder.filename() == "q7faalert" && folder.parent_path().filename() == "lib") {
    return folder.parent_path().parent_path();
  }
  return (folder / "..").lexically_normal();
}

}  // namespace

std::string CodeDirectory() {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(reinterpret_cast<void*>(&CodeDirectory), &info, reinterpret_cast<void**>(&map),
              RTLD_DL_LINKMAP) != 0 &&
      map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0') {
    // The loader's origin is absolute even when the library was opened by a
    // relative name; the file name then resolves a symbolic link to the
    // library's real place.
    char origin[PATH_MAX] = {};
    if (dlinfo(map, RTLD_DI_ORIGIN, origin) == 0 && origin[0] == '/') {
      return FolderOf(fs::path(origin) / fs::path(map->l_name).filename());
    }
    return FolderOf(map->l_name);
  }
  // The main program's own entry has no name: it is the running executable.
  return FolderOf("/proc/self/exe");
}

std::string DeliveryLibraryPathFrom(const std::string& codeDirectory, const std::string& fileName) {
  const fs::path beside = fs::path(codeDirectory) / fileName;
  if (IsFile(beside)) return beside.string();
  return (InstallPrefixOf(codeDirectory) / "lib" / "q7faalert" / fileName).lexically_normal().string();
}

std::string ShippedResourcesDirectoryFrom(const std::string& codeDirectory) {
  const fs::path installed =
      (InstallPrefixOf(codeDirectory) / "share" / "q7faalert" / "resources").lexically_normal();
  if (IsFolder(installed)) return installed.string();
  const std::string marked = MarkedResources(codeDirectory);
  if (!marked.empty() && IsFolder(marked)) return marked;
  return installed.string();
}

std::string ShippedSchemaFileFrom(const std::string& codeDirectory, const std::string& relative) {
  const fs::path installed = (InstallPrefixOf(codeDirectory) / "share" / "q7faalert" / "schema").lexically_normal();
  if (IsFolder(installed)) return (installed / relative).string();
  const std::string marked = MarkedResources(codeDirectory);
  if (!marked.empty()) {
    const fs::path beside = (fs::path(marked) / ".." / "schema").lexically_normal();
    if (IsFolder(beside)) return (beside / relative).string();
  }
  return (installed / relative).string();
}

std::string DeliveryLibraryPath(const std::string& fileName) {
  return DeliveryLibraryPathFrom(CodeDirectory(), fileName);
}

std::string ShippedResourcesDirectory() { return ShippedResourcesDirectoryFrom(CodeDirectory()); }

std::string ShippedSchemaFile(const std::string& relative) {
  return ShippedSchemaFileFrom(CodeDirectory(), relative);
}

}  // namespace q7
