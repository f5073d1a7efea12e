#include "host/settings_file.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <utility>
#include <vector>
#include <toml++/toml.h>

#include "platform/error.h"

namespace q7 {
namespace {

using Binder = std::function<void(const toml::node&, const std::string& where)>;

[[noreturn]] void WrongType(const std::string& where, const char* expected) {
  throw Error(errnum::kInvalidArgument, where + ": expected " + expected);
}

Binder Text(std::string& target) {
  return [&target](const toml::node& node, const std::string& where) {
    auto value = node.value<std::string>();
    if (!node.is_string() || !value) WrongType(where, "a string");
    target = *value;
  };
}

Binder Number(int& target) {
  return [&target](const toml::node& node, const std::string& where) {
    auto value = node.value<int64_t>();
    if (!node.is_integer() || !value || *value < 0 || *value > 1'000'000'000) {
      WrongType(where, "a non-negative integer");
    }
    target = static_cast<int>(*value);
  };
}

Binder Size(size_t& target) {
  return [&target](const toml::node& node, const std::string& where) {
    auto value = node.value<int64_t>();
    if (!node.is_integer() || !value || *value <= 0) WrongType(where, "a positive integer");
    target = static_cast<size_t>(*value);
  };
}

Binder TextList(std::vector<std::string>& target) {
  return [&target](const toml::node& node, const std::string& where) {
    const toml::array* items = node.as_array();
    if (!items) WrongType(where, "an array of strings");
    std::vector<std::string> texts;
    for (const toml::node& item : *items) {
      auto value = item.value<std::string>();
      if (!item.is_string() || !value) WrongType(where, "an array of strings");
      texts.push_back(*value);
    }
    target = std::move(texts);
  };
}

// Every key the settings file may hold, by "section.key".
std::map<std::string, Binder> Keys(Settings& s) {
  return {
      {"login.user", Text(s.login.user)},
      {"login.password", Text(s.login.password)},
      {"resources.dir", Text(s.resources.dir)},
      {"resources.default_locale", Text(s.resources.default_locale)},
      {"mail.library", Text(s.mail.library)},
      {"mail.transport", Text(s.mail.transport)},
      {"mail.maildir", Text(s.mail.maildir)},
      {"mail.url", Text(s.mail.url)},
      {"mail.from", Text(s.mail.from)},
      {"mail.username", Text(s.mail.username)},
      {"mail.password", Text(s.mail.password)},
      {"mail.timeout_s", Number(s.mail.timeout_s)},
      {"sms.library", Text(s.sms.library)},
      {"sms.username", Text(s.sms.username)},
      {"sms.password", Text(s.sms.password)},
      {"sms.sender", Text(s.sms.sender)},
      {"sms.timeout_s", Number(s.sms.timeout_s)},
      {"sms.gateways", TextList(s.sms.gateways)},
      {"sms.outbox_dirs", TextList(s.sms.outbox_dirs)},
      {"regional.locale", Text(s.regional.locale)},
      {"regional.ansi_code_page", Text(s.regional.ansi_code_page)},
      {"database.busy_timeout_ms", Number(s.database.busy_timeout_ms)},
      {"database.command_timeout_s", Number(s.database.command_timeout_s)},
      {"database.max_memory_mb", Number(s.database.max_memory_mb)},
      {"odbc.sqlserver_driver", Text(s.odbc.sqlserver_driver)},
      {"odbc.password", Text(s.odbc.password)},
      {"xml.max_text_bytes", Size(s.xml.max_text_bytes)},
  };
}

}  // namespace

LoadedSettings LoadSettingsFile(const std::string& path) {
  toml::table table;
  try {
    table = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    throw Error(errnum::kInvalidArgument, "settings file " + path + ": " + std::string(e.description()));
  }
  LoadedSettings loaded;
  auto keys = Keys(loaded.settings);
  for (const auto& [section, node] : table) {
    const std::string sectionName(section.str());
    const toml::table* entries = node.as_table();
    if (!entries) {
      loaded.warnings.push_back(path + ": unknown setting " + sectionName);
      continue;
    }
    for (const auto& [key, value] : *entries) {
      const std::string name = sectionName + "." + std::string(key.str());
      auto bind = keys.find(name);
      if (bind == keys.end()) {
        loaded.warnings.push_back(path + ": unknown setting " + name);
        continue;
      }
      try {
        bind->second(value, name);
      } catch (const Error& e) {
        throw Error(errnum::kInvalidArgument, "settings file " + path + ": " + e.description());
      }
    }
  }
  return loaded;
}

std::string SettingsPath(const std::string& configured) {
  if (!configured.empty()) return configured;
  const char* fromEnvironment = std::getenv("Q7FAALERT_CONFIG");
  return fromEnvironment ? fromEnvironment : "";
}

}  // namespace q7
