#pragma once
// The suite's resource store: locale catalogs read from JSON files, the reader
// that answers in the default locale and the formatter that answers in a
// given one.
//
// A catalog is one file "<localeid>.json" in the catalogs folder holding one
// flat JSON object from resource key to text. Locale ids match without regard
// to case, blanks around them and "_" or "-" ("zh_CN" is "zh-CN"). A lookup
// in locale L tries L, then L's language ("zh" for "zh-CN"), then the default
// locale, then the default locale's language; the first catalog that has the
// key answers, so a catalog may leave keys to the default one. For the
// program's own texts (IsProgramText) that no catalog in the order has, the
// built-in catalogs answer, in the same order and then in en-US; a catalog
// that holds such a key with an empty text answers with it.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/method_table.h"
#include "platform/outside/resource_reader.h"
#include "platform/settings.h"

namespace q7 {

// The texts of every locale, as loaded by one Init. Immutable once loaded, so
// readers and formatters on any thread may share one instance.
class ResourceCatalogs final : public LocaleCatalogs {
 public:
  // No catalogs at all: every lookup finds nothing.
  ResourceCatalogs() = default;

  // Reads every "*.json" in `dir`. Throws Error kPathNotFound naming `dir` when
  // it is not a folder, kFileAccess naming a file that cannot be read, and
  // kInvalidCatalog naming the file and the fault for a catalog that is not a
  // flat object of strings or that repeats a locale. An empty `defaultLocale`
  // means "en-US".
  static ResourceCatalogs Load(const std::string& dir, const std::string& defaultLocale);

  // The text of `key` for `localeId` (lookup order above); nullptr when no
  // catalog in the order has the key. The text lives as long as this object.
  const std::string* Find(const std::string& key, std::string_view localeId) const;
  // The same in the default locale.
  const std::string* FindDefault(const std::string& key) const;
  // Whether a catalog of `localeId` itself or of its language is loaded;
  // false when its texts come from the default locale's catalogs.
  bool HasOwnCatalog(std::string_view localeId) const override;
  // A locale in which `key` has no text or an empty one (the default locale
  // first, then each loaded catalog's), or "" when it has a text in all. Every
  // locale id looks up as one of these, so "" means no lookup of `key` is
  // empty.
  std::string LocaleWithoutText(const std::string& key) const override;

 private:
  using Catalog = std::map<std::string, std::string, std::less<>>;
  using Catalogs = std::map<std::string, Catalog, std::less<>>;  // by normalised locale id
  Catalogs catalogs_;
  // The program's own texts of the built-in catalogs (Load only).
  Catalogs own_texts_;
  std::string default_locale_ = "en-us";
};

// The catalogs folder that a reader with `settings` loads: the setting, or
// the catalogs shipped with the system.
std::string CatalogsFolder(const Settings::Resources& settings);

// Answers in any locale over catalogs that it shares with its reader; it
// stays valid after the reader is gone or has loaded other catalogs.
class ResourceStoreFormatter final : public ResourceFormatter {
 public:
  explicit ResourceStoreFormatter(std::shared_ptr<const ResourceCatalogs> catalogs);
  ResourceStoreFormatter(const ResourceStoreFormatter&) = delete;
  ResourceStoreFormatter& operator=(const ResourceStoreFormatter&) = delete;

  std::string GetLocaleString(const std::string& key, const std::string& localeId) override;

  // By name: GetLocaleString(key, localeId).
  std::vector<std::string_view> Methods() const override;
  Variant Invoke(std::string_view name, std::span<Variant> args) override;

 private:
  std::shared_ptr<const ResourceCatalogs> catalogs_;
  MethodTable methods_;
};

// The resource reader. One thread uses an instance; Init replaces the
// catalogs as a whole, so formatters fetched before keep the old ones.
class ResourceStoreReader final : public ResourceReader {
 public:
  // `settings` names the catalogs folder (empty: the catalogs shipped with the
  // system) and the default locale. Nothing is read before Init.
  explicit ResourceStoreReader(Settings::Resources settings);
  ResourceStoreReader(const ResourceStoreReader&) = delete;
  ResourceStoreReader& operator=(const ResourceStoreReader&) = delete;

  // Loads the catalogs from folder `dir` with default locale `defaultLocale`;
  // either one empty takes the setting. Returns true. On failure throws (see
  // ResourceCatalogs::Load) and keeps the catalogs loaded before, if any.
  bool Init(const std::string& dir, const std::string& defaultLocale) override;

  // The text of `key` in the default locale, "" when there is none, shaped by
  // `mode` (enmMlngOp):
  //   0 mlng_simple         the text as it stands;
  //   1 mlng_param_default  "{n}" becomes the text of args[n]; an index beyond
  //                         the arguments, or an argument without a value
  //                         (Empty or Null), becomes "";
  //   2 mlng_param_extend   as 1, but an argument that is itself a key with a
  //                         text in the default locale stands for that text;
  //   3 mlng_enum           the text lists "value=label" entries separated by
  //                         "|"; the result is the label of value args[0];
  //   4 mlng_enum_reverse   the same list; the result is the value of label
  //                         args[0].
  // Modes 3 and 4 answer "" when nothing matches. Any other mode throws
  // Error 5. `args` is only read.
  std::string GetString(const std::string& key, int32_t mode, std::vector<Variant>& args) override;

  // A new formatter over the catalogs loaded now (none before Init).
  std::shared_ptr<ResourceFormatter> GetFormatter() override;

  // By name: Init(dir, defaultLocale), GetString(key, mode, values...) with
  // any number of parameter values after the mode, GetFormatter().
  std::vector<std::string_view> Methods() const override;
  Variant Invoke(std::string_view name, std::span<Variant> args) override;

 private:
  Variant InvokeGetString(std::span<Variant> args);

  Settings::Resources settings_;
  std::shared_ptr<const ResourceCatalogs> catalogs_;
  MethodTable methods_;
};

}  // namespace q7
