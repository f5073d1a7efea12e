#pragma once
// Creation of objects by class name. The host fills one registry with the
// system's classes and the outside components; tests put fakes or failing
// factories under any name. Names match without regard to case.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace q7 {

class Object;
class Env;

class ClassRegistry {
 public:
  // A factory may throw; the error reaches whoever asked for the object.
  using Factory = std::function<std::shared_ptr<Object>(Env&)>;

  // Puts `factory` under `className`, replacing what was there.
  void Register(std::string_view className, Factory factory);
  bool Has(std::string_view className) const;
  // A new object of the class. Throws Error 429 naming the class when nothing
  // is registered under it, and 91 when a factory returns no object.
  std::shared_ptr<Object> Create(std::string_view className, Env& env) const;

 private:
  static std::string Key(std::string_view className);
  std::map<std::string, Factory> factories_;
};

}  // namespace q7
