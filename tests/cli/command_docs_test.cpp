// The command table against what a reader sees: the synopsis of each command
// in q7faalert(1), README.md and docs/running.md must be the table's, and the
// usage text must show it. An option added to the table and not to the docs
// (or the other way round) is a finding here.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_table.h"

namespace q7 {
namespace {

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(Q7_SOURCE_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string CollapsedBlanks(const std::string& text) {
  std::istringstream in(text);
  std::string joined;
  for (std::string word; in >> word;) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

std::string Expected(const Command& command) {
  return CollapsedBlanks(std::string("q7faalert ") + command.name + " " + command.synopsis);
}

// The synopsis lines of a Markdown code block: a line that starts with
// "q7faalert " and the indented lines that continue it.
std::vector<std::string> MarkdownSynopses(const std::string& markdown) {
  std::vector<std::string> synopses;
  std::istringstream in(markdown);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("q7faalert ", 0) == 0) {
      synopses.push_back(CollapsedBlanks(line));
    } else if (!synopses.empty() && line.rfind("    ", 0) == 0 && line.find_first_not_of(' ') != std::string::npos &&
               line[line.find_first_not_of(' ')] == '[') {
      synopses.back() += " " + CollapsedBlanks(line);
    }
  }
  return synopses;
}

// The arguments of one roff macro line joined as .B/.I (with blanks) or as
// .BR/.RI/.IR/.RB (alternating fonts, without blanks) print them.
std::string RoffText(const std::string& line) {
  const size_t space = line.find(' ');
  if (space == std::string::npos) return "";
  const std::string macro = line.substr(1, space - 1);
  std::vector<std::string> words;
  std::istringstream in(line.substr(space + 1));
  for (std::string word; in >> word;) words.push_back(std::regex_replace(word, std::regex(R"(\\-)"), "-"));
  const bool alternating = macro.size() == 2;
  std::string text;
  for (const std::string& word : words) text += (alternating || text.empty() ? "" : " ") + word;
  return text;
}

// The SYNOPSIS section of the manual page, one entry per ".br"-separated
// command.
std::vector<std::string> ManualSynopses(const std::string& roff) {
  std::vector<std::string> synopses;
  std::istringstream in(roff);
  bool inSynopsis = false;
  std::string current;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH", 0) == 0) {
      if (inSynopsis) break;
      inSynopsis = line == ".SH SYNOPSIS";
      continue;
    }
    if (!inSynopsis) continue;
    if (line == ".br") {
      synopses.push_back(current);
      current.clear();
    } else if (line.rfind(".", 0) == 0) {
      current += (current.empty() ? "" : " ") + RoffText(line);
    } else {
      current += (current.empty() ? "" : " ") + line;
    }
  }
  if (!current.empty()) synopses.push_back(current);
  return synopses;
}

bool Contains(const std::vector<std::string>& synopses, const std::string& expected) {
  for (const std::string& synopsis : synopses) {
    if (synopsis == expected) return true;
  }
  return false;
}

std::string Listed(const std::vector<std::string>& synopses) {
  std::string text;
  for (const std::string& synopsis : synopses) text += "\n  " + synopsis;
  return text;
}

TEST(CommandDocs, EverySynopsisInTheDocsIsTheTables) {
  struct Source {
    const char* file;
    std::vector<std::string> synopses;
  };
  const std::vector<Source> sources = {
      {"packaging/man/q7faalert.1", ManualSynopses(ReadSource("packaging/man/q7faalert.1"))},
      {"README.md", MarkdownSynopses(ReadSource("README.md"))},
      {"docs/running.md", MarkdownSynopses(ReadSource("docs/running.md"))},
  };
  for (const Source& source : sources) {
    for (const Command& command : Commands()) {
      EXPECT_TRUE(Contains(source.synopses, Expected(command)))
          << source.file << " lacks or differs from: " << Expected(command) << "\nit shows:"
          << Listed(source.synopses);
    }
  }
}

TEST(CommandDocs, TheUsageTextShowsEveryCommandsSynopsis) {
  const std::string usage = CollapsedBlanks(UsageText());
  for (const Command& command : Commands()) {
    const std::string synopsis = CollapsedBlanks(std::string(command.name) + " " + command.synopsis);
    EXPECT_NE(usage.find(synopsis), std::string::npos) << synopsis;
  }
}

TEST(CommandDocs, OptionsAreReadFromTheSynopsis) {
  const SynopsisOptions options = OptionsOf("DIR [--account A --year Y] [--config FILE] [--json] [--dry-run]");
  EXPECT_EQ(options.valued, (std::set<std::string>{"account", "year", "config"}));
  EXPECT_EQ(options.flags, (std::set<std::string>{"json", "dry-run"}));
}

}  // namespace
}  // namespace q7
