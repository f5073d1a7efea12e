/*
 * Loads JSON catalogs of texts, one file per locale, and answers lookups by key from memory,
 * trying the locales from the narrowest to the default. The program's own keys have a second
 * source, the built-in catalogs, which is asked only when the loaded files have no text. The
 * reader looks up in the default locale and can fill placeholders or search a value list; the
 * formatter takes a locale per call and returns the text as it stands. Init swaps in a newly
 * loaded set, while formatters handed out earlier keep the set they were made with.
 */
#include "suite/resource_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <utility>

#include "platform/conversions.h"
#include "platform/error.h"
#include "platform/install_layout.h"
#include "suite/built_in_catalogs.h"

namespace q7 {
namespace {

namespace fs = std::filesystem;

// Serves twice: as the default locale when Load is given none, and as the last locale tried for
// the program's own texts.
constexpr std::string_view kFallbackLocale = "en-US";

// Locale ids come from user records (padded columns, "zh_CN" spellings), so
// they are compared in one canonical form: trimmed, lower case, "-" only.
std::string NormalisedLocale(std::string_view localeId) {
  // The cast matters: isspace is undefined for negative values, which a plain char can hold in
  // UTF-8 text.
  const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!localeId.empty() && isBlank(localeId.front())) localeId.remove_prefix(1);
  while (!localeId.empty() && isBlank(localeId.back())) localeId.remove_suffix(1);
  // For example, " zh_CN " becomes "zh-cn".
  std::string out(localeId);
  for (char& c : out) {
    c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// "zh-cn" gives "zh". Without a "-", find returns npos and the whole id comes back, so LookupOrder
// then drops the repeat.
std::string LanguageOf(const std::string& normalisedLocale) {
  return normalisedLocale.substr(0, normalisedLocale.find('-'));
}

// The catalogs to try for a locale, the narrowest first, without repeats.
std::vector<std::string> LookupOrder(std::string_view localeId, const std::string& defaultLocale) {
  // `defaultLocale` must already be normalised, as it is compared and used as a map key unchanged.
  // With "zh_TW" and the default "en-us" the order is zh-tw, zh, en-us, en.
  const std::string exact = NormalisedLocale(localeId);
  std::vector<std::string> order;
  for (std::string candidate :
       {exact, LanguageOf(exact), defaultLocale, LanguageOf(defaultLocale)}) {
    // A blank locale id yields empty candidates, which leaves just the default locale and its
    // language.
    if (candidate.empty()) continue;
    if (std::find(order.begin(), order.end(), candidate) != order.end()) continue;
    order.push_back(std::move(candidate));
  }
  return order;
}

using CatalogTexts = std::map<std::string, std::string, std::less<>>;

[[noreturn]] void RaiseInvalidCatalog(const fs::path& file, const std::string& fault) {
  throw Error(errnum::kInvalidCatalog,
              "Invalid resource catalog " + file.string() + ": " + fault);
}

std::string ReadWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw Error(errnum::kFileAccess,
                "Path/File access error: cannot read resource catalog " + file.string());
  }
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// Accepts one flat object whose values are all strings; a single number or nested object rejects
// the whole catalog. `file` is used only to name the source in the error, so it need not exist on
// disk.
CatalogTexts ParseCatalogText(std::string_view text, const fs::path& file) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    RaiseInvalidCatalog(file, std::string("not valid JSON (") + e.what() + ")");
  }
  if (!document.is_object()) RaiseInvalidCatalog(file, "not a JSON object of texts");
  CatalogTexts catalog;
  for (const auto& [key, value] : document.items()) {
    if (!value.is_string()) {
      RaiseInvalidCatalog(
          file, "the value of key \"" + key + "\" is not a string but a JSON " + value.type_name());
    }
    catalog.emplace(key, value.get<std::string>());
  }
  return catalog;
}

CatalogTexts ParseCatalog(const fs::path& file) { return ParseCatalogText(ReadWholeFile(file), file); }

// The program's own texts of the built-in catalogs, by normalised locale.
std::map<std::string, CatalogTexts, std::less<>> BuiltInProgramTexts() {
  std::map<std::string, CatalogTexts, std::less<>> texts;
  for (const BuiltInCatalog& builtIn : BuiltInCatalogs()) {
    CatalogTexts own;
    // The parsed catalog is a temporary that lives as long as the loop, so its texts can be moved
    // out; the keys are const and are copied.
    for (auto& [key, text] : ParseCatalogText(builtIn.json, "(built in) " + std::string(builtIn.locale))) {
      if (IsProgramText(key)) own.emplace(key, std::move(text));
    }
    texts.emplace(NormalisedLocale(builtIn.locale), std::move(own));
  }
  return texts;
}

// The text of `key` in the first of `catalogs`, in the order of `locales`,
// that has the key.
const std::string* FindIn(const std::map<std::string, CatalogTexts, std::less<>>& catalogs,
                          const std::string& key, const std::vector<std::string>& locales) {
  // A key that is present with an empty text counts as found and ends the search. The pointer
  // returned points into `catalogs` and is valid only while that entry exists.
  for (const std::string& locale : locales) {
    const auto catalog = catalogs.find(locale);
    if (catalog == catalogs.end()) continue;
    const auto text = catalog->second.find(key);
    if (text != catalog->second.end()) return &text->second;
  }
  return nullptr;
}

std::vector<fs::path> CatalogFiles(const fs::path& dir) {
  // The error-code overloads keep std::filesystem from throwing its own exceptions, so a failure
  // reaches the caller as an Error with a number.
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    throw Error(errnum::kPathNotFound,
                "Path not found: resource catalogs folder " + dir.string());
  }
  std::vector<fs::path> files;
  fs::directory_iterator it(dir, ec);
  // A failed increment sets ec and ends the loop, so the test after the loop is what tells a
  // broken listing from a finished one.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // A separate code, so that an entry whose type cannot be read is passed over without ending
    // the listing.
    std::error_code typeError;
    if (it->path().extension() == ".json" && it->is_regular_file(typeError)) {
      files.push_back(it->path());
    }
  }
  if (ec) {
    throw Error(errnum::kFileAccess,
                "Path/File access error: cannot list resource catalogs folder " + dir.string());
  }
  // Directory order is unspecified; sorting makes it repeatable which of two clashing files Load
  // reports as the second.
  std::sort(files.begin(), files.end());
  return files;
}

// An argument's text for a parameterised text; a value that is absent
// (Empty or Null) stands for nothing rather than failing the whole lookup.
std::string ArgumentText(const Variant& v) {
  if (v.IsEmpty() || v.IsNull()) return "";
  return ToText(v);
}

// A placeholder's index, or nothing when `inside` is not a run of digits.
std::optional<size_t> PlaceholderIndex(std::string_view inside) {
  size_t index = 0;
  const char* last = inside.data() + inside.size();
  const auto [end, fault] = std::from_chars(inside.data(), last, index);
  // Overflow is let through here: from_chars then reports result_out_of_range, having read all the
  // digits. The SIZE_MAX returned for it is below no parameter count, so the placeholder vanishes
  // instead of staying as written.
  if (inside.empty() || fault == std::errc::invalid_argument || end != last) return std::nullopt;
  // An index too large to read stands for no parameter at all.
  return fault == std::errc() ? index : SIZE_MAX;
}

// Replaces each "{n}" by the text of parameter n; other braces stay as written.
std::string Substitute(const std::string& text, const std::vector<std::string>& params) {
  // Indexes count from 0. With the parameters "3" and "9", "{0} of {2}{x}" becomes "3 of {x}": {2}
  // has no parameter and disappears, {x} is no index and stays.
  std::string out;
  size_t pos = 0;
  for (size_t open; (open = text.find('{', pos)) != std::string::npos;) {
    out.append(text, pos, open - pos);
    const size_t close = text.find('}', open);
    const std::optional<size_t> index =
        close == std::string::npos
            ? std::nullopt
            : PlaceholderIndex(std::string_view(text).substr(open + 1, close - open - 1));
    if (!index) {
      out += '{';
      // Resumes just after the brace, not after its "}", so that an inner placeholder is still
      // seen: "{{0}}" with the parameter "3" gives "{3}".
      pos = open + 1;
      continue;
    }
    // The inserted text is not scanned again, so braces inside a parameter are never taken for
    // placeholders.
    if (*index < params.size()) out += params[*index];
    pos = close + 1;
  }
  out.append(text, pos);
  return out;
}

// The label of `value` (or, reversed, the value of label `value`) in a list
// "value=label|value=label".
std::string EnumLookup(const std::string& list, const std::string& wanted, bool reverse) {
  // In "1=Open|2=Closed", "2" gives "Closed" and, reversed, "Closed" gives "2". Matching is exact,
  // including case and blanks, and the first matching entry wins.
  std::string_view rest(list);
  while (!rest.empty()) {
    const size_t bar = rest.find('|');
    const std::string_view entry = rest.substr(0, bar);
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    // Splits at the first "=", so a label may contain further ones but a value may not.
    const size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view value = entry.substr(0, eq);
    const std::string_view label = entry.substr(eq + 1);
    if ((reverse ? label : value) == wanted) return std::string(reverse ? value : label);
  }
  return "";
}

// A text argument of a call by name (Null is an error, as anywhere else).
std::string TextOf(const Variant& v) { return v.IsEmpty() ? std::string() : ToText(v); }

bool SameMethodName(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal would read past the end of a
  // shorter `b`.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// ---- ResourceCatalogs ----

ResourceCatalogs ResourceCatalogs::Load(const std::string& dir, const std::string& defaultLocale) {
  ResourceCatalogs loaded;
  loaded.default_locale_ = NormalisedLocale(defaultLocale.empty() ? kFallbackLocale : defaultLocale);
  // Remembers the file behind each normalised locale, so that "zh_CN.json" beside "zh-cn.json" is
  // an error that names both files and neither silently wins.
  std::map<std::string, fs::path> sourceOf;
  for (const fs::path& file : CatalogFiles(dir)) {
    const std::string locale = NormalisedLocale(file.stem().string());
    auto [previous, isNew] = sourceOf.emplace(locale, file);
    if (!isNew) {
      RaiseInvalidCatalog(file, "a second catalog for the locale of " + previous->second.string());
    }
    loaded.catalogs_.emplace(locale, ParseCatalog(file));
  }
  loaded.own_texts_ = BuiltInProgramTexts();
  return loaded;
}

const std::string* ResourceCatalogs::Find(const std::string& key, std::string_view localeId) const {
  // The loaded catalogs are tried through the whole order before any built-in text. A program key
  // asked for in zh-CN therefore gives the site's en-US text, if en-US is the default, even where
  // a built-in Chinese one exists.
  std::vector<std::string> order = LookupOrder(localeId, default_locale_);
  if (const std::string* text = FindIn(catalogs_, key, order)) return text;
  if (!IsProgramText(key)) return nullptr;
  // The fallback joins the order only for the program's own keys; a missing suite key has already
  // returned nullptr.
  const std::string fallback = NormalisedLocale(kFallbackLocale);
  if (std::find(order.begin(), order.end(), fallback) == order.end()) order.push_back(fallback);
  return FindIn(own_texts_, key, order);
}

// Returns the first locale, the default before the others, for which a lookup ends with no text or
// an empty one, and "" when there is none. Find's fallbacks apply, so a catalog lacking the key is
// not reported if the default locale supplies it.
std::string ResourceCatalogs::LocaleWithoutText(const std::string& key) const {
  std::vector<std::string> locales{default_locale_};
  for (const auto& [locale, catalog] : catalogs_) locales.push_back(locale);
  for (const std::string& locale : locales) {
    const std::string* text = Find(key, locale);
    if (!text || text->empty()) return locale;
  }
  return "";
}

const std::string* ResourceCatalogs::FindDefault(const std::string& key) const {
  return Find(key, default_locale_);
}

// Looks at the loaded files alone, not at the default locale or the built-in texts. "zh-TW" counts
// as having a catalog when there is one for "zh".
bool ResourceCatalogs::HasOwnCatalog(std::string_view localeId) const {
  const std::string exact = NormalisedLocale(localeId);
  return catalogs_.contains(exact) || catalogs_.contains(LanguageOf(exact));
}

std::string CatalogsFolder(const Settings::Resources& settings) {
  return settings.dir.empty() ? ShippedResourcesDirectory() : settings.dir;
}

// ---- ResourceStoreFormatter ----

ResourceStoreFormatter::ResourceStoreFormatter(std::shared_ptr<const ResourceCatalogs> catalogs)
    : catalogs_(std::move(catalogs)) {
  methods_.Add("GetLocaleString", 2, [this](std::span<Variant> a) {
    return Variant(GetLocaleString(TextOf(a[0]), TextOf(a[1])));
  });
}

std::string ResourceStoreFormatter::GetLocaleString(const std::string& key,
                                                    const std::string& localeId) {
  const std::string* text = catalogs_->Find(key, localeId);
  // A missing key gives "", which the caller cannot tell from a text that is empty.
  return text ? *text : std::string();
}

std::vector<std::string_view> ResourceStoreFormatter::Methods() const { return methods_.Names(); }

Variant ResourceStoreFormatter::Invoke(std::string_view name, std::span<Variant> args) {
  return methods_.Invoke(name, args);
}

// ---- ResourceStoreReader ----

ResourceStoreReader::ResourceStoreReader(Settings::Resources settings)
    : settings_(std::move(settings)), catalogs_(std::make_shared<const ResourceCatalogs>()) {
  methods_
      .Add("Init", 2,
           [this](std::span<Variant> a) { return Variant(Init(TextOf(a[0]), TextOf(a[1]))); })
      .Add("GetString", 2, [this](std::span<Variant> a) { return InvokeGetString(a); })
      .Add("GetFormatter", 0,
           [this](std::span<Variant>) { return Variant(std::shared_ptr<Object>(GetFormatter())); });
}

bool ResourceStoreReader::Init(const std::string& dir, const std::string& defaultLocale) {
  const std::string folder = !dir.empty() ? dir : CatalogsFolder(settings_);
  const std::string& locale = !defaultLocale.empty() ? defaultLocale : settings_.default_locale;
  // Load finishes before the pointer is replaced, so when it throws, the catalogs in use until
  // then stay. Failure shows only as an exception; the return value is always true.
  catalogs_ = std::make_shared<const ResourceCatalogs>(ResourceCatalogs::Load(folder, locale));
  return true;
}

std::string ResourceStoreReader::GetString(const std::string& key, int32_t mode,
                                           std::vector<Variant>& args) {
  const std::string* found = catalogs_->FindDefault(key);
  // An unknown key is no error: the text is empty and the modes below work on that.
  const std::string text = found ? *found : std::string();
  std::vector<std::string> params;
  // Runs in every mode, so a parameter that cannot be turned into text fails even a simple lookup.
  for (const Variant& arg : args) params.push_back(ArgumentText(arg));
  switch (mode) {
    case mlng_simple:
      return text;
    case mlng_param_extend:
      // Each parameter is first tried as a key of its own and replaced by that key's text; one
      // that is no key goes in as it was given.
      for (std::string& param : params) {
        if (const std::string* named = catalogs_->FindDefault(param)) param = *named;
      }
      return Substitute(text, params);
    case mlng_param_default:
      return Substitute(text, params);
    case mlng_enum:
    case mlng_enum_reverse:
      // Only the first parameter is looked up; any others are ignored.
      return params.empty() ? std::string() : EnumLookup(text, params[0], mode == mlng_enum_reverse);
    default:
      throw Error(errnum::kInvalidArgument,
                  "Invalid procedure call or argument: lookup mode " + std::to_string(mode));
  }
}

std::shared_ptr<ResourceFormatter> ResourceStoreReader::GetFormatter() {
  // Shares the present set without copying it, and keeps it alive even after a later Init or the
  // end of the reader.
  return std::make_shared<ResourceStoreFormatter>(catalogs_);
}

std::vector<std::string_view> ResourceStoreReader::Methods() const { return methods_.Names(); }

Variant ResourceStoreReader::Invoke(std::string_view name, std::span<Variant> args) {
  // GetString takes any number of parameter values after the mode, which a
  // fixed-arity table entry cannot say.
  if (args.size() > 2 && SameMethodName(name, "GetString")) return InvokeGetString(args);
  // A GetString with exactly two arguments takes this way, and its table entry ends in
  // InvokeGetString as well.
  return methods_.Invoke(name, args);
}

Variant ResourceStoreReader::InvokeGetString(std::span<Variant> args) {
  // Needs at least two arguments, which both routes here ensure: the table entry is for two, and
  // Invoke calls directly only with more. The parameters are copies, so the caller's values stay
  // unchanged.
  std::vector<Variant> params(args.begin() + 2, args.end());
  return Variant(GetString(TextOf(args[0]), ToLong(args[1]), params));
}

}  // namespace q7
