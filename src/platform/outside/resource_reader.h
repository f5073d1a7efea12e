#pragma once
// What the system needs of the suite's resource store.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/variant.h"

namespace q7 {

// The reader's lookup modes, published by the component as enmMlngOp; the
// system itself only passes mlng_simple.
enum enmMlngOp : int32_t {
  mlng_simple = 0,
  mlng_param_default = 1,
  mlng_param_extend = 2,
  mlng_enum = 3,
  mlng_enum_reverse = 4,
};

// The class identity of the resource reader: the system creates it directly by
// its class, so no outside text names it.
inline constexpr std::string_view kResourceReaderClassId = "{Glossar-ResourceReader}";

// Which locales the resource store holds texts of their own for. The check
// of a request asks it which operators would get the default locale's texts.
class LocaleCatalogs {
 public:
  virtual ~LocaleCatalogs() = default;
  // Whether a catalog of `localeId` itself or of its language is loaded.
  virtual bool HasOwnCatalog(std::string_view localeId) const = 0;
  // A locale in which `key` has no text or an empty one, or "" when every
  // lookup of it has a text.
  virtual std::string LocaleWithoutText(const std::string& key) const = 0;
};

class ResourceFormatter : public virtual Object {
 public:
  // The text of `key` in the language of `localeId`: the exact locale, then its
  // language, then the default locale. "" when no catalog has the key.
  virtual std::string GetLocaleString(const std::string& key, const std::string& localeId) = 0;
};

class ResourceReader : public virtual Object {
 public:
  // Loads the catalogs. Throws when a catalog cannot be read or is not valid.
  virtual bool Init(const std::string& a, const std::string& b) = 0;
  // The text of `key` in the default locale, "" when there is none. `mode` is an
  // enmMlngOp value; `args` are the values of a parameterised text.
  virtual std::string GetString(const std::string& key, int32_t mode,
                                std::vector<Variant>& args) = 0;
  // A new formatter over the same catalogs.
  virtual std::shared_ptr<ResourceFormatter> GetFormatter() = 0;
};

}  // namespace q7
