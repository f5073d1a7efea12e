#pragma once
// Base of every automation object: anything that a Variant can reference, that
// the class registry creates, or that a caller reaches by method name.
//
// Calls by name go through Invoke with the arguments by reference, so a method
// may write back into them. Methods() lists the public methods in interface
// order. An object that does not know a method throws Error 438.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/variant.h"

namespace q7 {

[[noreturn]] void RaiseObjectNotSet();
[[noreturn]] void RaiseTypeMismatch();

class Object {
 public:
  virtual ~Object() = default;

  // The public methods that Invoke accepts, in interface order.
  virtual std::vector<std::string_view> Methods() const { return {}; }
  // Calls the public method `name` (matched without regard to case) with the
  // arguments by reference. Throws 438 for an unknown method, 450 for a wrong
  // argument count, and whatever the method itself raises.
  virtual Variant Invoke(std::string_view name, std::span<Variant> args);
};

// A reference to `object` as the interface `I`, or Error 13 (type mismatch)
// when it does not implement it, or Error 91 when there is no object.
template <class I>
std::shared_ptr<I> As(const std::shared_ptr<Object>& object) {
  if (!object) RaiseObjectNotSet();
  auto typed = std::dynamic_pointer_cast<I>(object);
  if (!typed) RaiseTypeMismatch();
  return typed;
}
// The object that a Variant references, as the interface `I` (91 when the
// variant holds no object).
template <class I>
std::shared_ptr<I> As(const Variant& v) {
  if (v.kind() != VariantKind::Object) RaiseObjectNotSet();
  return As<I>(v.AsObject());
}

}  // namespace q7
