/*
 * Reports on a demo run by reading back what it left: the log strings in memory, the message
 * table, the SMS file and the Maildir. Log entries carry resource keys instead of text, so each is
 * turned into words in the locale of the operator it names, found by name in the system database.
 * A missing SMS file or mail folder gives an empty section, not an error.
 */
#include "cli/demo/demo_summary.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli/database_files.h"
#include "cli/mime_header.h"
#include "cli/sqlite_handle.h"
#include "cli/user_locales.h"
#include "platform/outside/resource_reader.h"

namespace q7 {
namespace {

// One log entry: the key between the braces and the name after them, which may be empty.
struct LogItem {
  std::string key;
  std::string name;
};

// Splits "{resid:K}NAME  {resid:K2}NAME2  " into its items.
std::vector<LogItem> ParseLogItems(const std::string& log) {
  std::vector<LogItem> items;
  const std::string open = "{resid:";
  // Text before the first marker is skipped. "{resid:k1}Ann  {resid:k2}Bob  " gives (k1, Ann) and
  // (k2, Bob).
  for (size_t at = log.find(open); at != std::string::npos;) {
    const size_t close = log.find('}', at);
    // A marker without its closing brace ends the parse; the items found so far are kept.
    if (close == std::string::npos) break;
    const size_t next = log.find(open, close);
    // The name runs to the next marker or the end of the log, so it may contain spaces itself.
    std::string name = log.substr(close + 1, (next == std::string::npos ? log.size() : next) - close - 1);
    // Cuts one two-space separator and nothing more. The size test keeps the position from
    // wrapping below zero on a short name.
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "  ") == 0) name.resize(name.size() - 2);
    // The key starts 7 characters after the marker's start: in "{resid:k1}Ann" the brace is at 9,
    // so its length is 9 - 0 - 7 = 2.
    items.push_back({log.substr(at + open.size(), close - at - open.size()), name});
    at = next;
  }
  return items;
}

// The operators' locales by name, read from the system database.
std::map<std::string, std::string> LocalesByName(const std::string& dir) {
  return UserLocales(dir, "cUser_Name");
}

// -1 when the system database cannot be read.
long CountAlertMessages(const std::string& dir) {
  const SqliteHandle db = OpenReadOnly(SystemDatabasePath(dir));
  if (!db) return -1;
  const SqliteStatement statement = PrepareStatement(db.get(), "SELECT count(*) FROM UA_Message");
  if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return -1;
  return static_cast<long>(sqlite3_column_int64(statement.get(), 0));
}

void PrintLog(std::ostream& out, const char* title, const std::string& log,
              ResourceFormatter& formatter, const std::map<std::string, std::string>& locales) {
  const auto items = ParseLogItems(log);
  out << title << " (" << items.size() << " items)\n";
  for (const LogItem& item : items) {
    auto locale = locales.find(item.name);
    // A name without a known locale is looked up with an empty one.
    const std::string text = formatter.GetLocaleString(
        item.key, locale == locales.end() ? std::string() : locale->second);
    // When no text comes back, the bare key is shown in braces so that the item stays visible.
    out << "  " << (text.empty() ? "{" + item.key + "}" : text) << item.name << "\n";
  }
}

void PrintSmsOutbox(std::ostream& out, const std::string& smsDir) {
  const std::string path = smsDir + "/sms.jsonl";
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Counts the lines of the file, whether or not they parse below.
  out << "SMS outbox " << path << " (" << lines.size() << " messages)\n";
  for (const std::string& line : lines) {
    // With exceptions switched off, a line that is not JSON yields a discarded value, and the loop
    // goes on to the next line.
    auto json = nlohmann::json::parse(line, nullptr, false);
    if (json.is_discarded()) continue;
    out << "  to " << json.value("to", "") << ": " << json.value("text", "") << "\n";
  }
}

// Reads only the header block: the loop ends at the first blank line, with or without a carriage
// return.
std::string SubjectOf(const std::filesystem::path& mail) {
  std::ifstream in(mail);
  std::string subject;
  for (std::string line; std::getline(in, line) && line != "\r" && !line.empty();) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Subject:", 0) == 0) {
      subject = line.substr(8);
    } else if (!subject.empty() && (line[0] == ' ' || line[0] == '\t')) {
      // A folded header continues on lines that start with a space or tab; they are joined with
      // that whitespace kept.
      subject += line;
    } else if (!subject.empty()) {
      // The next header after the subject ends the search.
      break;
    }
  }
  return DecodeMimeHeader(subject);
}

void PrintMaildir(std::ostream& out, const std::string& maildir) {
  std::vector<std::filesystem::path> mails;
  std::error_code ec;
  // With the error code passed, a missing folder yields no entries instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(maildir + "/new", ec)) {
    mails.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the listing repeatable.
  std::sort(mails.begin(), mails.end());
  out << "Maildir " << maildir << "/new (" << mails.size() << " mails)\n";
  for (const auto& mail : mails) out << "  " << mail.string() << "\n    " << SubjectOf(mail) << "\n";
}

void PrintPreviews(std::ostream& out, const DemoPlaces& places, const MailPreviews& previews) {
  out << "Mail previews " << places.previewDir << " (" << previews.pictures.size() << " pictures)\n";
  for (const std::string& picture : previews.pictures) out << "  " << picture << "\n";
  if (!previews.note.empty()) out << "  " << previews.note << "\n";
}

}  // namespace

void PrintDemoSummary(std::ostream& out, Env& env, const DemoPlaces& places,
                      const std::string& result, const RunLogs& logs, const MailPreviews& previews) {
  out << "Result: " << result << "\n\n";
  auto reader = env.Create<ResourceReader>(kResourceReaderClassId);
  reader->Init("", "");
  auto formatter = reader->GetFormatter();
  const auto locales = LocalesByName(places.dir);
  PrintLog(out, "Message-centre log", logs.sInfoString, *formatter, locales);
  PrintLog(out, "SMS log", logs.SmsString, *formatter, locales);
  PrintLog(out, "Mail log", logs.MailString, *formatter, locales);
  out << "\nMessages now in UA_Message: " << CountAlertMessages(places.dir) << "\n\n";
  PrintSmsOutbox(out, places.smsDir);
  out << "\n";
  PrintMaildir(out, places.maildir);
  out << "\n";
  PrintPreviews(out, places, previews);
}

}  // namespace q7
