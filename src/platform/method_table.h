#pragma once
// A table of public methods for Object::Invoke, in interface order. Each entry
// checks its argument count and forwards to a member function.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/variant.h"

namespace q7 {

class MethodTable {
 public:
  using Call = std::function<Variant(std::span<Variant>)>;

  MethodTable& Add(std::string_view name, size_t arity, Call call);
  std::vector<std::string_view> Names() const;
  // Throws 438 for an unknown name and 450 for a wrong argument count.
  Variant Invoke(std::string_view name, std::span<Variant> args) const;

 private:
  struct Entry {
    std::string name;
    size_t arity;
    Call call;
  };
  std::vector<Entry> entries_;
};

}  // namespace q7
