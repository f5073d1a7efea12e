/*
 * Raises the errors that the As templates need, and gives Object a default Invoke that refuses
 * every name.
 */
#include "platform/object.h"

#include "platform/error.h"

namespace q7 {

void RaiseObjectNotSet() { throw Error::ObjectNotSet(); }
void RaiseTypeMismatch() { throw Error::TypeMismatch(); }

Variant Object::Invoke(std::string_view name, std::span<Variant>) {
  throw Error(errnum::kNoSuchMethod,
              "Object doesn't support this property or method: " + std::string(name));
}

}  // namespace q7
