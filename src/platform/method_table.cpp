/*
 * Keeps callables in a vector in the order added and dispatches by a linear scan that ignores
 * case; Add returns the table for chaining.
 */
#include "platform/method_table.h"

#include <algorithm>
#include <cctype>

#include "platform/error.h"

namespace q7 {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

MethodTable& MethodTable::Add(std::string_view name, size_t arity, Call call) {
  entries_.push_back(Entry{std::string(name), arity, std::move(call)});
  return *this;
}

// The views point into the entries' own strings, so they hold only while the table lives and no
// further Add reallocates the vector.
std::vector<std::string_view> MethodTable::Names() const {
  std::vector<std::string_view> names;
  for (const auto& e : entries_) names.push_back(e.name);
  return names;
}

Variant MethodTable::Invoke(std::string_view name, std::span<Variant> args) const {
  for (const auto& e : entries_) {
    if (!SameName(e.name, name)) continue;
    // The first name match decides, so a second entry of the same name with another arity is never
    // reached.
    if (args.size() != e.arity) {
      throw Error(errnum::kWrongArgumentCount,
                  "Wrong number of arguments or invalid property assignment: " + e.name);
    }
    return e.call(args);
  }
  throw Error(errnum::kNoSuchMethod,
              "Object doesn't support this property or method: " + std::string(name));
}

}  // namespace q7
