// The settings table against what a reader of the docs sees: the manual page
// q7faalert.toml(5), the shipped settings file and the Markdown files. A key
// added to the table without its manual entry, or a default or range that
// differs, is a finding here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/settings_table.h"

namespace q7 {
namespace {

using Findings = std::vector<std::string>;

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(Q7_SOURCE_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

std::string DefaultOf(const SettingKey& key) { return TomlText(key.read(Settings{})); }

std::string TypeWord(SettingType type) {
  switch (type) {
    case SettingType::kText: return "string";
    case SettingType::kInteger: return "integer";
    case SettingType::kTextList: return "array of strings";
    case SettingType::kBoolean: return "boolean";
  }
  return "";
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The words of a roff .BR line joined, quotes and escapes resolved:
// `.BR user " (string, default " \(dqDEVOZO\(dq )` gives
// `user (string, default "DEVOZO")`.
std::string BoldRomanText(const std::string& arguments) {
  std::string joined;
  bool quoted = false;
  for (char c : arguments) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c != ' ' || quoted) {
      joined += c;
    }
  }
  return Replaced(Replaced(joined, "\\(dq", "\""), "\\-", "-");
}

// One key as the manual page describes it.
struct ManEntry {
  std::string type;      // "string", "integer", "array of strings"
  std::string range;     // "1 to 3600", or ""
  std::string fallback;  // the default as written
};

// Every `.TP` / `.BR NAME " (TYPE, default VALUE)"` entry below a `.SH [section]`.
std::map<std::string, ManEntry> ManEntries(const std::string& page) {
  static const std::regex entry(
      R"(^(.+?) \((strings?|integer|boolean|array of strings)( -?\d+ to -?\d+)?, default (.*)\)$)");
  std::map<std::string, ManEntry> entries;
  std::istringstream lines(page);
  std::string line, section, previous;
  while (std::getline(lines, line)) {
    if (line.rfind(".SH ", 0) == 0) section = line.size() > 5 && line[4] == '[' ? line.substr(5, line.size() - 6) : "";
    std::smatch match;
    const std::string text = BoldRomanText(line.substr(std::min<size_t>(line.size(), 4)));
    if (!section.empty() && previous == ".TP" && line.rfind(".BR ", 0) == 0 &&
        std::regex_match(text, match, entry)) {
      std::string type = match[2] == "strings" ? "string" : std::string(match[2]);
      std::istringstream names(match[1]);
      for (std::string name; std::getline(names, name, ',');) {
        entries[section + "." + Trimmed(name)] = {type, Trimmed(match[3]), match[4]};
      }
    }
    previous = line;
  }
  return entries;
}

std::string RangeOf(const SettingKey& key) {
  if (key.type != SettingType::kInteger) return "";
  return std::to_string(key.least) + " to " + std::to_string(key.most);
}

Findings ManPageFindings(const std::string& page) {
  Findings findings;
  std::map<std::string, ManEntry> entries = ManEntries(page);
  for (const SettingKey& key : SettingKeys()) {
    const std::string name = key.FullName();
    auto found = entries.find(name);
    if (found == entries.end()) {
      findings.push_back(name + ": no entry in q7faalert.toml(5)");
      continue;
    }
    const ManEntry& e = found->second;
    if (e.type != TypeWord(key.type)) findings.push_back(name + ": type " + e.type + " in the manual");
    if (e.range != RangeOf(key)) findings.push_back(name + ": range \"" + e.range + "\" in the manual");
    if (e.fallback != DefaultOf(key)) findings.push_back(name + ": default " + e.fallback + " in the manual");
    entries.erase(found);
  }
  for (const auto& [name, e] : entries) findings.push_back(name + ": in the manual, not in the table");
  return findings;
}

// One `key = value  # comment` line of a TOML text, set or commented out.
struct TomlLine {
  std::string name;  // section.key
  std::string value;
  std::string comment;
  bool set = true;
};

// The key lines of a TOML text (a settings file, or a Markdown toml block).
std::vector<TomlLine> TomlLines(const std::string& text) {
  static const std::regex keyLine(R"(^(#\s*)?([a-z_]+)\s*=\s*(.*)$)");
  static const std::regex sectionLine(R"(^\[([a-z_]+)\].*$)");
  std::vector<TomlLine> found;
  std::istringstream lines(text);
  std::string line, section;
  for (; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, sectionLine)) section = match[1];
    if (section.empty() || !std::regex_match(line, match, keyLine)) continue;
    const std::string rest = match[3];
    bool quoted = false;
    size_t hash = 0;
    for (; hash < rest.size() && (quoted || rest[hash] != '#'); ++hash) quoted ^= rest[hash] == '"';
    found.push_back({section + "." + std::string(match[2]), Trimmed(rest.substr(0, hash)),
                     hash < rest.size() ? rest.substr(hash) : "", !match[1].matched});
  }
  return found;
}

// The shipped settings file names every key, set or commented out; a key set
// to other than its default says the default in its comment.
Findings SampleFileFindings(const std::string& text) {
  Findings findings;
  std::map<std::string, bool> named;
  for (const TomlLine& line : TomlLines(text)) {
    const SettingKey* key = FindSettingKey(line.name);
    if (!key) {
      findings.push_back(line.name + ": in the settings file, not in the table");
      continue;
    }
    named[line.name] = true;
    const std::string fallback = DefaultOf(*key);
    if (line.set && line.value != fallback &&
        line.comment.find("default " + fallback) == std::string::npos) {
      findings.push_back(line.name + ": set to " + line.value + " without \"default " + fallback + "\"");
    }
  }
  for (const SettingKey& key : SettingKeys()) {
    if (!named.count(key.FullName())) findings.push_back(key.FullName() + ": missing from the settings file");
  }
  return findings;
}

std::vector<std::string> TomlBlocks(const std::string& markdown) {
  std::vector<std::string> blocks;
  for (size_t start = markdown.find("```toml\n"); start != std::string::npos;
       start = markdown.find("```toml\n", start)) {
    start += 8;
    const size_t end = markdown.find("```", start);
    blocks.push_back(markdown.substr(start, end - start));
    if (end == std::string::npos) break;
  }
  return blocks;
}

// In a Markdown text: every key of a toml block is known; a block that holds
// every key shows the defaults; a range written as "`NAME` LEAST to MOST" is
// the range of a key of that name.
Findings MarkdownFindings(const std::string& markdown, const std::string& file) {
  Findings findings;
  for (const std::string& block : TomlBlocks(markdown)) {
    const std::vector<TomlLine> lines = TomlLines(block);
    const bool reference = lines.size() >= SettingKeys().size();
    for (const TomlLine& line : lines) {
      const SettingKey* key = FindSettingKey(line.name);
      if (!key) {
        findings.push_back(file + ": " + line.name + " is not in the table");
      } else if (reference && line.value != DefaultOf(*key)) {
        findings.push_back(file + ": " + line.name + " = " + line.value + ", default " + DefaultOf(*key));
      }
    }
  }
  static const std::regex range(R"(`([a-z_]+)` (-?\d+) to (-?\d+))");
  for (std::sregex_iterator it(markdown.begin(), markdown.end(), range), end; it != end; ++it) {
    bool known = false, agrees = false;
    for (const SettingKey& key : SettingKeys()) {
      if (key.name != (*it)[1].str()) continue;
      known = true;
      agrees = agrees || RangeOf(key) == (*it)[2].str() + " to " + (*it)[3].str();
    }
    if (known && !agrees) findings.push_back(file + ": " + it->str() + " is not the table's range");
  }
  return findings;
}

std::vector<std::string> MarkdownFiles() {
  std::vector<std::string> files = {"README.md"};
  const std::filesystem::path docs = std::filesystem::path(Q7_SOURCE_DIR) / "docs";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(docs, ec)) {
    if (entry.path().extension() == ".md") files.push_back("docs/" + entry.path().filename().string());
  }
  return files;
}

// The reference block of docs/settings.md as the table makes it: every
// key with its default and its description, section by section.
std::string ReferenceBlock() {
  constexpr size_t kCommentColumn = 25;
  std::string block, section;
  for (const SettingKey& key : SettingKeys()) {
    if (key.section != section) {
      section = std::string(key.section);
      block += (block.empty() ? "[" : "\n[") + section + "]\n";
    }
    std::string line = std::string(key.name) + " = " + DefaultOf(key);
    line += std::string(line.size() < kCommentColumn ? kCommentColumn - line.size() : 2, ' ');
    block += line + "# " + std::string(key.description) + "\n";
  }
  return block;
}

const char* const kSettingsDoc = "docs/settings.md";

const char* const kManPage = "packaging/man/q7faalert.toml.5";
const char* const kSampleFile = "packaging/q7faalert.toml";

TEST(SettingsDocsTest, TheShippedDocsAgreeWithTheTable) {
  EXPECT_EQ(ManPageFindings(ReadSource(kManPage)), Findings{});
  EXPECT_EQ(SampleFileFindings(ReadSource(kSampleFile)), Findings{});
  for (const std::string& file : MarkdownFiles()) {
    EXPECT_EQ(MarkdownFindings(ReadSource(file), file), Findings{});
  }
}

// The descriptions have one source: docs/settings.md's reference block is
// the table's. After a change to the table, rewrite it and review the diff:
//   Q7_UPDATE_DOCS=1 build/q7tests_core --gtest_filter='SettingsDocsTest.*'
TEST(SettingsDocsTest, TheReferenceBlockIsTheTables) {
  const std::string doc = ReadSource(kSettingsDoc);
  const std::string opening = "```toml\n[" + std::string(SettingKeys().front().section) + "]";
  const size_t start = doc.find(opening);
  ASSERT_NE(start, std::string::npos) << kSettingsDoc << " has no reference block";
  const size_t body = start + 8, end = doc.find("```", body);
  ASSERT_NE(end, std::string::npos);
  if (std::getenv("Q7_UPDATE_DOCS")) {
    std::ofstream(std::string(Q7_SOURCE_DIR) + "/" + kSettingsDoc)
        << doc.substr(0, body) + ReferenceBlock() + doc.substr(end);
    return;
  }
  EXPECT_EQ(doc.substr(body, end - body), ReferenceBlock());
}

// The checks themselves: each change to a shipped text is found.
TEST(SettingsDocsTest, EachDisagreementIsFound) {
  struct Case {
    const char* what;
    const char* file;
    std::string from, to;
    std::string finding;
  } cases[] = {
      {"a key without its manual entry", kManPage, ".BR max_run_s \" (integer", ".BR max_run_x \" (integer",
       "delivery.max_run_s: no entry in q7faalert.toml(5)"},
      {"a default in the manual", kManPage, "(integer 1 to 1000000, default 5)", "(integer 1 to 1000000, default 6)",
       "delivery.max_consecutive_failures: default 6 in the manual"},
      {"a range in the manual", kManPage, "(integer 0 to 3600000,", "(integer 1 to 3600000,",
       "database.busy_timeout_ms: range \"1 to 3600000\" in the manual"},
      {"a key missing from the settings file", kSampleFile, "\nsender = \"\"", "\n",
       "sms.sender: missing from the settings file"},
      {"a changed value without its default", kSampleFile, "command_timeout_s = 30", "command_timeout_s = 31",
       "database.command_timeout_s: set to 31 without \"default 30\""},
      {"an unknown key in the settings file", kSampleFile, "[database]\n", "[database]\nbusy_ms = 1\n",
       "database.busy_ms: in the settings file, not in the table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shipped = ReadSource(c.file);
    const std::string changed = Replaced(shipped, c.from, c.to);
    ASSERT_NE(changed, shipped) << "the case no longer matches " << c.file;
    const Findings findings =
        std::string(c.file) == kManPage ? ManPageFindings(changed) : SampleFileFindings(changed);
    EXPECT_NE(std::find(findings.begin(), findings.end(), c.finding), findings.end())
        << ::testing::PrintToString(findings);
  }
  const std::string markdown = "`timeout_s` 1 to 360\n```toml\n[mail]\ntimeout = 10\n```\n";
  EXPECT_EQ(MarkdownFindings(markdown, "x.md"),
            (Findings{"x.md: mail.timeout is not in the table", "x.md: `timeout_s` 1 to 360 is not the table's range"}));
}

}  // namespace
}  // namespace q7
