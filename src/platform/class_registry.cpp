/*
 * Keeps factories under lower-cased class names; registering, looking up and creating all go
 * through Key, so they agree on case.
 */
#include "platform/class_registry.h"

#include <cctype>

#include "platform/error.h"
#include "platform/object.h"

namespace q7 {

std::string ClassRegistry::Key(std::string_view className) {
  std::string key(className);
  // Bytes above 0x7F may be negative as char, and tolower is undefined for those without the cast.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

void ClassRegistry::Register(std::string_view className, Factory factory) {
  factories_[Key(className)] = std::move(factory);
}

bool ClassRegistry::Has(std::string_view className) const {
  return factories_.count(Key(className)) != 0;
}

std::shared_ptr<Object> ClassRegistry::Create(std::string_view className, Env& env) const {
  auto it = factories_.find(Key(className));
  if (it == factories_.end()) {
    throw Error(errnum::kCannotCreateObject,
                "ActiveX component can't create object: " + std::string(className));
  }
  std::shared_ptr<Object> object = it->second(env);
  // Stops a null here, so that callers can use the result unchecked.
  if (!object) throw Error::ObjectNotSet();
  return object;
}

}  // namespace q7
