/*
 * Ties a dlopen handle to the life of an object: the constructor loads or throws, and the
 * destructor closes. Addresses from Function and OptionalFunction must not be used once the object
 * is gone.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include "platform/error.h"

namespace q7 {

SharedLibrary::SharedLibrary(const std::string& path) : path_(path) {
  // RTLD_NOW resolves the library's symbols at once, so a missing function fails here and not in
  // the middle of a run. RTLD_LOCAL keeps its symbols from libraries loaded later.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    // Reading dlerror clears it, so the text is fetched once and kept.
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

}  // namespace q7
