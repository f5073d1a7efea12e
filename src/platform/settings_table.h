#pragma once
// Every key of the settings file, once: its table and name, its type and
// range, the field of Settings it fills, the delivery library it is handed to
// and one line about it. The loader, its checks, the libraries' key lists and
// the docs test all read this table; a key added here is known everywhere.
// The defaults are the initial values of Settings, read back through the
// table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/settings.h"

namespace q7 {

enum class SettingType { kText, kInteger, kTextList, kBoolean };

// A key's value as the table moves it between a file and Settings.
using SettingValue = std::variant<std::string, int64_t, std::vector<std::string>, bool>;

// A test beyond the type (platform/setting_values.h): "" when the value
// serves, otherwise what was expected.
using ValueRule = std::string (*)(const std::string&);

struct SettingKey {
  std::string_view section;
  std::string_view name;
  SettingType type;
  std::string_view description;  // one line, for the docs and a reader of the table
  int64_t least = 0;             // kInteger: the range, both ends included
  int64_t most = 0;
  std::size_t longest = 0;       // kText: the most bytes a value may have; 0: no bound
  std::vector<std::string_view> choices;  // kText: the only values, when not empty
  ValueRule rule = nullptr;       // kText: the value; kTextList: each entry
  bool emptyPasses = false;       // an empty text passes `rule` unchecked
  bool entriesShown = false;      // kTextList: a failing entry is named by its text too
  // The delivery library ("mail", "sms") that takes the key through
  // ConfigureDelivery, under `libraryName`; "" for none.
  std::string_view library;
  std::string_view libraryName;
  bool handedWhenEmpty = true;    // false: an empty value is not handed over
  SettingValue (*read)(const Settings&) = nullptr;
  void (*write)(Settings&, SettingValue) = nullptr;

  // "section.name", as messages and the docs name the key.
  std::string FullName() const { return std::string(section) + "." + std::string(name); }
};

// The table, in the order of the sections as the docs list them.
const std::vector<SettingKey>& SettingKeys();

// The key named "section.name"; nullptr when there is none.
const SettingKey* FindSettingKey(std::string_view fullName);

// A value as a TOML file writes it: "text" quoted, integers and true/false as
// they are, lists as ["a", "b"].
std::string TomlText(const SettingValue& value);

// The value as a delivery library takes it: texts as they are, integers in
// decimal, "true"/"false", a list one entry per line.
std::string LibraryText(const SettingValue& value);

}  // namespace q7
