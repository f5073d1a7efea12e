#include "hosting/settings_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <set>
#include <utility>
#include <vector>
#include <toml++/toml.h>

#include "hosting/nearest_name.h"
#include "platform/setting_values.h"
#include "platform/error.h"
#include "platform/settings_table.h"

namespace q7 {
namespace {

// Throws the message "KEY: expected WHAT"; the loader adds the file's name.
[[noreturn]] void Expected(const std::string& key, const std::string& what) {
  throw Error(errnum::kInvalidArgument, key + ": expected " + what);
}

// The node's string, checked for its type before it is read.
std::string StringOf(const toml::node& node, const std::string& key) {
  const toml::value<std::string>* text = node.as_string();
  if (!text) Expected(key, "a string");
  if (text->get().find('\0') != std::string::npos) Expected(key, "a string without NUL characters");
  return text->get();
}

// "" when `value` passes the key's rule, else what was expected.
std::string RuleFault(const SettingKey& key, const std::string& value) {
  if (!key.rule || (key.emptyPasses && value.empty())) return "";
  return key.rule(value);
}

// "" when `value` is one of the key's choices (or it has none), else the list.
std::string ChoiceFault(const SettingKey& key, const std::string& value) {
  std::string list;
  for (std::string_view choice : key.choices) {
    if (value == choice) return "";
    list += (list.empty() ? "\"" : " or \"") + std::string(choice) + "\"";
  }
  return list;
}

std::string TextOf(const SettingKey& key, const toml::node& node, const std::string& name) {
  std::string value = StringOf(node, name);
  if (key.longest != 0 && value.size() > key.longest) {
    Expected(name, "a text of at most " + std::to_string(key.longest) + " bytes");
  }
  for (const std::string& fault : {ChoiceFault(key, value), RuleFault(key, value)}) {
    if (!fault.empty()) Expected(name, fault);
  }
  return value;
}

// The node's type is checked before its value is read: a float such as
// 16777e216 never passes through an integer.
int64_t IntegerOf(const SettingKey& key, const toml::node& node, const std::string& name) {
  const toml::value<int64_t>* number = node.as_integer();
  if (!number || number->get() < key.least || number->get() > key.most) {
    Expected(name, "an integer from " + std::to_string(key.least) + " to " + std::to_string(key.most));
  }
  return number->get();
}

// Names every entry that fails the rule, by its place in the list (from 1)
// and, when the key shows entries, by its text too: "KEY[2] "/srv/x": expected WHAT".
std::vector<std::string> TextListOf(const SettingKey& key, const toml::node& node,
                                    const std::string& name) {
  const toml::array* items = node.as_array();
  if (!items) Expected(name, "an array of strings");
  std::vector<std::string> texts;
  std::string failing, expected;
  for (const toml::node& item : *items) {
    const std::string entry = name + "[" + std::to_string(texts.size() + 1) + "]";
    std::string value = StringOf(item, entry);
    const std::string fault = RuleFault(key, value);
    if (!fault.empty()) {
      expected = fault;
      failing += (failing.empty() ? "" : ", ") + entry;
      if (key.entriesShown && ExpectOneLine(value).empty()) failing += " \"" + value + "\"";
    }
    texts.push_back(std::move(value));
  }
  if (!failing.empty()) throw Error(errnum::kInvalidArgument, failing + ": expected " + expected);
  return texts;
}

bool BooleanOf(const toml::node& node, const std::string& name) {
  const toml::value<bool>* flag = node.as_boolean();
  if (!flag) Expected(name, "true or false");
  return flag->get();
}

// Checks the node against the key's type and range and stores it.
void Bind(const SettingKey& key, const toml::node& node, Settings& settings) {
  const std::string name = key.FullName();
  switch (key.type) {
    case SettingType::kText:
      return key.write(settings, TextOf(key, node, name));
    case SettingType::kInteger:
      return key.write(settings, IntegerOf(key, node, name));
    case SettingType::kTextList:
      return key.write(settings, TextListOf(key, node, name));
    case SettingType::kBoolean:
      return key.write(settings, BooleanOf(node, name));
  }
}

std::vector<std::string> Sections() {
  std::set<std::string> sections;
  for (const SettingKey& key : SettingKeys()) sections.insert(std::string(key.section));
  return {sections.begin(), sections.end()};
}

std::vector<std::string> KeysOf(const std::string& section) {
  std::set<std::string> names;
  for (const SettingKey& key : SettingKeys()) {
    if (key.section == section) names.insert(key.FullName());
  }
  return {names.begin(), names.end()};
}

// "NAME (did you mean NEAREST?)", or "NAME (known: A, B)" when no known name
// is near. A name is shown only when it is printable: a key is never a
// secret, but may hold anything.
std::string UnknownName(const std::string& name, const std::vector<std::string>& known) {
  const std::string shown = ExpectOneLine(name).empty() ? name : "(a name with control characters)";
  const std::string nearest = NearestName(name, known);
  if (!nearest.empty()) return shown + " (did you mean " + nearest + "?)";
  std::string list;
  for (const std::string& candidate : known) list += (list.empty() ? "" : ", ") + candidate;
  return shown + " (known: " + list + ")";
}

// The keys whose meaning depends on another key.
void CheckTogether(const Settings& s) {
  if (s.mail.transport == "smtp") {
    const std::string expected = ExpectSmtpUrl(s.mail.url);
    if (!expected.empty()) Expected("mail.url", expected);
  }
  if (s.mail.from.empty()) Expected("mail.from", "a sender address");
  if (s.delivery.receipts && s.delivery.receipt_key.empty()) {
    Expected("delivery.receipt_key", "a secret of at least 32 bytes (delivery.receipts is true)");
  }
}

// The user this process runs as, for a file it may not read: the service's
// user, not the administrator's, is the one that needs the permission.
std::string ProcessUser() {
  const uid_t uid = ::geteuid();
  const struct passwd* entry = ::getpwuid(uid);
  return entry ? "user " + std::string(entry->pw_name) : "uid " + std::to_string(uid);
}

// A settings file must be a file that can be read: a folder would parse as
// nothing and leave the defaults in force without a word.
void RequireReadableFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    throw Error(errnum::kInvalidArgument, "settings file " + path + ": is a folder, not a file");
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int cause = errno;
    throw Error(errnum::kInvalidArgument, "settings file " + path + ": cannot be read: " +
                                              std::strerror(cause) + " (as " + ProcessUser() + ")");
  }
  ::close(fd);
}

}  // namespace

Settings LoadSettingsFile(const std::string& path) {
  RequireReadableFile(path);
  toml::table table;
  try {
    table = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    throw Error(errnum::kInvalidArgument, "settings file " + path + ": " + std::string(e.description()));
  }
  Settings settings;
  const std::vector<std::string> sections = Sections();
  // A mistyped name would leave its default in force without a word: every
  // unknown section and key is named, and the file refused.
  std::vector<std::string> unknown;
  try {
    for (const auto& [section, node] : table) {
      const std::string sectionName(section.str());
      const bool knownSection =
          std::find(sections.begin(), sections.end(), sectionName) != sections.end();
      const toml::table* entries = node.as_table();
      if (!knownSection) {
        unknown.push_back(UnknownName(sectionName, sections));
        continue;
      }
      if (!entries) Expected(sectionName, "a table ([" + sectionName + "])");
      for (const auto& [key, value] : *entries) {
        const std::string name = sectionName + "." + std::string(key.str());
        const SettingKey* known = FindSettingKey(name);
        if (!known) {
          unknown.push_back(UnknownName(name, KeysOf(sectionName)));
          continue;
        }
        Bind(*known, value, settings);
      }
    }
    if (!unknown.empty()) {
      std::string names;
      for (const std::string& name : unknown) names += (names.empty() ? "" : ", ") + name;
      throw Error(errnum::kInvalidArgument,
                  std::string(unknown.size() == 1 ? "unknown setting " : "unknown settings ") + names);
    }
    CheckTogether(settings);
  } catch (const Error& e) {
    throw Error(errnum::kInvalidArgument, "settings file " + path + ": " + e.description());
  }
  return settings;
}

std::string MetricsFileOfRefusedSettings(const std::string& path) {
  const SettingKey* key = FindSettingKey("metrics.file");
  try {
    RequireReadableFile(path);
    const toml::table table = toml::parse_file(path);
    const toml::node* node = table["metrics"]["file"].node();
    return node && key ? TextOf(*key, *node, key->FullName()) : "";
  } catch (const Error&) {
    return "";
  } catch (const toml::parse_error&) {
    return "";
  }
}

std::string SettingsPath(const std::string& configured) {
  if (!configured.empty()) return configured;
  const char* fromEnvironment = std::getenv("Q7FAALERT_CONFIG");
  return fromEnvironment ? fromEnvironment : "";
}

}  // namespace q7
