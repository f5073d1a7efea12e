#include "host/settings_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>
#include <toml++/toml.h>

#include "host/nearest_name.h"
#include "host/setting_values.h"
#include "platform/error.h"

namespace q7 {
namespace {

// Throws the message "KEY: expected WHAT"; the loader adds the file's name.
[[noreturn]] void Expected(const std::string& key, const std::string& what) {
  throw Error(errnum::kInvalidArgument, key + ": expected " + what);
}

using Binder = std::function<void(const toml::node&, const std::string& key)>;
// A test beyond the type: "" when the value serves, else what was expected.
using ValueCheck = std::function<std::string(const std::string&)>;

std::string NotEmpty(const std::string& text) { return text.empty() ? "a text that is not empty" : ""; }

// The node's string, checked for its type before it is read.
std::string StringOf(const toml::node& node, const std::string& key) {
  const toml::value<std::string>* text = node.as_string();
  if (!text) Expected(key, "a string");
  if (text->get().find('\0') != std::string::npos) Expected(key, "a string without NUL characters");
  return text->get();
}

Binder Text(std::string& target, ValueCheck check = nullptr) {
  return [&target, check](const toml::node& node, const std::string& key) {
    std::string value = StringOf(node, key);
    if (check) {
      const std::string expected = check(value);
      if (!expected.empty()) Expected(key, expected);
    }
    target = std::move(value);
  };
}

Binder OneOf(std::string& target, std::vector<std::string> choices) {
  return Text(target, [choices](const std::string& value) {
    std::string list;
    for (const std::string& choice : choices) {
      if (value == choice) return std::string();
      list += (list.empty() ? "\"" : " or \"") + choice + "\"";
    }
    return list;
  });
}

// An integer from `least` to `most`. The node's type is checked before its
// value is read: a float such as 16777e216 never passes through an integer.
template <class Target>
Binder Integer(Target& target, int64_t least, int64_t most) {
  return [&target, least, most](const toml::node& node, const std::string& key) {
    const toml::value<int64_t>* number = node.as_integer();
    const std::string range = "an integer from " + std::to_string(least) + " to " + std::to_string(most);
    if (!number || number->get() < least || number->get() > most) Expected(key, range);
    target = static_cast<Target>(number->get());
  };
}

Binder Boolean(bool& target) {
  return [&target](const toml::node& node, const std::string& key) {
    const toml::value<bool>* flag = node.as_boolean();
    if (!flag) Expected(key, "true or false");
    target = flag->get();
  };
}

// Names every entry that fails `check`, by its place in the list (from 1)
// and, when `showValues`, by its text too: "KEY[2] "/srv/x": expected WHAT".
Binder TextList(std::vector<std::string>& target, ValueCheck check, bool showValues = false) {
  return [&target, check, showValues](const toml::node& node, const std::string& key) {
    const toml::array* items = node.as_array();
    if (!items) Expected(key, "an array of strings");
    std::vector<std::string> texts;
    std::string failing, expected;
    for (const toml::node& item : *items) {
      const std::string entry = key + "[" + std::to_string(texts.size() + 1) + "]";
      std::string value = StringOf(item, entry);
      const std::string fault = check(value);
      if (!fault.empty()) {
        expected = fault;
        failing += (failing.empty() ? "" : ", ") + entry;
        if (showValues && ExpectOneLine(value).empty()) failing += " \"" + value + "\"";
      }
      texts.push_back(std::move(value));
    }
    if (!failing.empty()) throw Error(errnum::kInvalidArgument, failing + ": expected " + expected);
    target = std::move(texts);
  };
}

ValueCheck EmptyOr(std::string (*check)(const std::string&)) {
  return [check](const std::string& value) { return value.empty() ? std::string() : check(value); };
}

constexpr int64_t kLongestTimeoutS = 3600;  // the delivery libraries' own bound

// Every key the settings file may hold, by "section.key", each with its type
// and range.
std::map<std::string, Binder> Keys(Settings& s) {
  return {
      {"login.user", Text(s.login.user, NotEmpty)},
      {"login.password", Text(s.login.password)},
      {"resources.dir", Text(s.resources.dir, EmptyOr(ExpectFolder))},
      {"resources.default_locale", Text(s.resources.default_locale, ExpectLocaleId)},
      {"mail.library", Text(s.mail.library)},
      {"mail.transport", OneOf(s.mail.transport, {"maildir", "smtp"})},
      {"mail.maildir", Text(s.mail.maildir, NotEmpty)},
      {"mail.url", Text(s.mail.url)},
      {"mail.from", Text(s.mail.from, ExpectMailbox)},
      {"mail.message_id_domain", Text(s.mail.message_id_domain, EmptyOr(ExpectMailDomain))},
      {"mail.username", Text(s.mail.username)},
      {"mail.password", Text(s.mail.password)},
      {"mail.timeout_s", Integer(s.mail.timeout_s, 1, kLongestTimeoutS)},
      {"sms.library", Text(s.sms.library)},
      {"sms.username", Text(s.sms.username)},
      {"sms.password", Text(s.sms.password)},
      {"sms.sender", Text(s.sms.sender, ExpectOneLine)},
      {"sms.timeout_s", Integer(s.sms.timeout_s, 1, kLongestTimeoutS)},
      {"sms.gateways", TextList(s.sms.gateways, ExpectHttpUrl)},
      {"sms.outbox_dirs", TextList(s.sms.outbox_dirs, ExpectOutboxFolder, true)},
      {"sms.per_operator", Boolean(s.sms.per_operator)},
      {"text.title_in_operator_language", Boolean(s.text.title_in_operator_language)},
      {"text.subject_suffix", Text(s.text.subject_suffix, ExpectSubjectSuffix)},
      {"regional.locale", Text(s.regional.locale, ExpectPosixLocale)},
      {"regional.ansi_code_page", Text(s.regional.ansi_code_page, ExpectCodePage)},
      {"database.busy_timeout_ms", Integer(s.database.busy_timeout_ms, 0, 3'600'000)},
      {"database.command_timeout_s", Integer(s.database.command_timeout_s, 1, 86'400)},
      {"database.max_memory_mb", Integer(s.database.max_memory_mb, 1, 1'048'576)},
      {"delivery.max_consecutive_failures", Integer(s.delivery.max_consecutive_failures, 1, 1'000'000)},
      {"delivery.max_run_s", Integer(s.delivery.max_run_s, 1, 604'800)},
      {"odbc.sqlserver_driver", Text(s.odbc.sqlserver_driver, NotEmpty)},
      {"odbc.password", Text(s.odbc.password)},
      {"odbc.servers", TextList(s.odbc.servers, ExpectSqlServer)},
      {"xml.max_text_bytes", Integer(s.xml.max_text_bytes, 1, int64_t{1} << 30)},
  };
}

std::vector<std::string> Sections(const std::map<std::string, Binder>& keys) {
  std::set<std::string> sections;
  for (const auto& [name, bind] : keys) sections.insert(name.substr(0, name.find('.')));
  return {sections.begin(), sections.end()};
}

std::vector<std::string> KeysOf(const std::map<std::string, Binder>& keys, const std::string& section) {
  std::vector<std::string> names;
  for (const auto& [name, bind] : keys) {
    if (name.rfind(section + ".", 0) == 0) names.push_back(name);
  }
  return names;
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

LoadedSettings LoadSettingsFile(const std::string& path) {
  RequireReadableFile(path);
  toml::table table;
  try {
    table = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    throw Error(errnum::kInvalidArgument, "settings file " + path + ": " + std::string(e.description()));
  }
  LoadedSettings loaded;
  auto keys = Keys(loaded.settings);
  const std::vector<std::string> sections = Sections(keys);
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
        auto bind = keys.find(name);
        if (bind == keys.end()) {
          unknown.push_back(UnknownName(name, KeysOf(keys, sectionName)));
          continue;
        }
        bind->second(value, name);
      }
    }
    if (!unknown.empty()) {
      std::string names;
      for (const std::string& name : unknown) names += (names.empty() ? "" : ", ") + name;
      throw Error(errnum::kInvalidArgument,
                  std::string(unknown.size() == 1 ? "unknown setting " : "unknown settings ") + names);
    }
    CheckTogether(loaded.settings);
  } catch (const Error& e) {
    throw Error(errnum::kInvalidArgument, "settings file " + path + ": " + e.description());
  }
  return loaded;
}

std::string SettingsPath(const std::string& configured) {
  if (!configured.empty()) return configured;
  const char* fromEnvironment = std::getenv("Q7FAALERT_CONFIG");
  return fromEnvironment ? fromEnvironment : "";
}

}  // namespace q7
