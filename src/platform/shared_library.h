#pragma once
// A shared library loaded at run time (dlopen), for the delivery libraries
// that the component calls through their C entries.
#include <string>

namespace q7 {

class SharedLibrary {
 public:
  // Loads the library at `path`. Throws Error 53 naming the file when it cannot
  // be loaded.
  explicit SharedLibrary(const std::string& path);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of the function `name`. Throws Error 453 naming the function
  // and the file when the library does not export it.
  void* Function(const std::string& name) const;
  // The same, or nullptr when the library does not export it.
  void* OptionalFunction(const std::string& name) const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  void* handle_;
};

}  // namespace q7
