#include "platform/shared_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "platform/error.h"

namespace q7 {

SharedLibrary::SharedLibrary(const std::string& path) : path_(path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    throw Error(errnum::kFileNotFound,
                "File not found: " + path + (why ? std::string(" (") + why + ")" : ""));
  }
}

SharedLibrary::~SharedLibrary() { dlclose(handle_); }

void* SharedLibrary::OptionalFunction(const std::string& name) const {
  return dlsym(handle_, name.c_str());
}

void* SharedLibrary::Function(const std::string& name) const {
  void* address = OptionalFunction(name);
  if (!address) {
    throw Error(errnum::kEntryPointNotFound,
                "Can't find DLL entry point " + name + " in " + path_);
  }
  return address;
}

std::string ProgramDirectory() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace q7
