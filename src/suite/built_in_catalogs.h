#pragma once
// The catalogs shipped with the program (resources/*.json), built into it.
// Of these, the program's own texts, the keys it added beyond the suite's
// (Q7.CW.FA.FAAlert.*), answer where a site's catalogs lack them, so that a
// site whose catalogs come from its suite still gets, say, the text of
// [sms] per_operator.
#include <span>
#include <string_view>

namespace q7 {

struct BuiltInCatalog {
  std::string_view locale;  // the file's name: "en-US", "zh-CN"
  std::string_view json;    // its text: one flat object from key to text
};

// Every shipped catalog, in the order of the file names.
std::span<const BuiltInCatalog> BuiltInCatalogs();

// The keys of the program's own texts, which the suite's catalogs do not
// hold.
inline constexpr std::string_view kProgramTextPrefix = "Q7.CW.FA.FAAlert.";
inline bool IsProgramText(std::string_view key) { return key.starts_with(kProgramTextPrefix); }

}  // namespace q7
