#include "host/demo_summary.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "host/database_files.h"
#include "platform/outside/resource_reader.h"

namespace q7 {
namespace {

struct LogItem {
  std::string key;
  std::string name;
};

// Splits "{resid:K}NAME  {resid:K2}NAME2  " into its items.
std::vector<LogItem> ParseLogItems(const std::string& log) {
  std::vector<LogItem> items;
  const std::string open = "{resid:";
  // Each pass handles one item and moves to the next marker. With "{resid:K}Ann  {resid:K2}Bob  ",
  // the first pass has at 0, close 8 and next 14: the key is the 1 character from 7, the name the
  // 5 characters "Ann  ", trimmed to "Ann". Text before the first marker is ignored.
  for (size_t at = log.find(open); at != std::string::npos;) {
    const size_t close = log.find('}', at);
    // A marker without its closing brace ends the parse; the items found so far are kept.
    if (close == std::string::npos) break;
    const size_t next = log.find(open, close);
    std::string name = log.substr(close + 1, (next == std::string::npos ? log.size() : next) - close - 1);
    // Just one pair of spaces is cut, the separator between items, so other spaces in a name
    // survive.
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "  ") == 0) name.resize(name.size() - 2);
    items.push_back({log.substr(at + open.size(), close - at - open.size()), name});
    at = next;
  }
  return items;
}

// The operators' locales by name, read from the system database.
std::map<std::string, std::string> LocalesByName(const std::string& dir) {
  std::map<std::string, std::string> locales;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(SystemDatabasePath(dir).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT cUser_Name, localeid FROM Ua_User", -1, &stmt, nullptr) ==
        SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        auto text = [&](int i) {
          const unsigned char* t = sqlite3_column_text(stmt, i);
          return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        locales[text(0)] = text(1);
      }
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return locales;
}

long CountAlertMessages(const std::string& dir) {
  long count = -1;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(SystemDatabasePath(dir).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM UA_Message", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      count = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return count;
}

void PrintLog(std::ostream& out, const char* title, const std::string& log,
              ResourceFormatter& formatter, const std::map<std::string, std::string>& locales) {
  const auto items = ParseLogItems(log);
  out << title << " (" << items.size() << " items)\n";
  for (const LogItem& item : items) {
    // The name in the log must equal the cUser_Name value exactly. A name that is not found is
    // looked up with an empty locale, and a key that yields no text is printed in braces, so the
    // item still shows.
    auto locale = locales.find(item.name);
    const std::string text = formatter.GetLocaleString(
        item.key, locale == locales.end() ? std::string() : locale->second);
    out << "  " << (text.empty() ? "{" + item.key + "}" : text) << item.name << "\n";
  }
}

void PrintSmsOutbox(std::ostream& out, const std::string& smsDir) {
  const std::string path = smsDir + "/sms.jsonl";
  std::ifstream in(path);
  std::vector<std::string> lines;
  // A file that cannot be opened gives no lines and the count 0.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  out << "SMS outbox " << path << " (" << lines.size() << " messages)\n";
  for (const std::string& line : lines) {
    auto json = nlohmann::json::parse(line, nullptr, false);
    // The count above includes lines that are not valid JSON, while the list leaves them out, so
    // the two can differ. Passing false to parse makes it return a discarded value instead of
    // throwing.
    if (json.is_discarded()) continue;
    out << "  to " << json.value("to", "") << ": " << json.value("text", "") << "\n";
  }
}

std::string SubjectOf(const std::filesystem::path& mail) {
  std::ifstream in(mail);
  std::string subject;
  // Stops at the blank line that ends the headers, so a line of the body starting with "Subject:"
  // is never taken for the header.
  for (std::string line; std::getline(in, line) && line != "\r" && !line.empty();) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Subject:", 0) == 0) {
      subject = line.substr(8);
    } else if (!subject.empty() && (line[0] == ' ' || line[0] == '\t')) {
      // A header folded over several lines continues on lines that start with a space or tab. They
      // are joined with that whitespace kept, and decoding waits until the whole value is
      // together.
      subject += line;
    } else if (!subject.empty()) {
      // The first line that is not a continuation ends the subject.
      break;
    }
  }
  return DecodeMimeHeader(subject);
}

void PrintMaildir(std::ostream& out, const std::string& maildir) {
  std::vector<std::filesystem::path> mails;
  std::error_code ec;
  // With the error code given, a missing folder yields an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(maildir + "/new", ec)) {
    mails.push_back(entry.path());
  }
  // Directory order is unspecified, so the paths are sorted to list the mails in a stable order.
  std::sort(mails.begin(), mails.end());
  out << "Maildir " << maildir << "/new (" << mails.size() << " mails)\n";
  for (const auto& mail : mails) out << "  " << mail.string() << "\n    " << SubjectOf(mail) << "\n";
}

std::string Base64Decode(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  int bits = 0, buffer = 0;
  for (char c : text) {
    const int v = value(c);
    if (v < 0) continue;
    buffer = (buffer << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

std::string QDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      out += ' ';
    } else if (text[i] == '=' && i + 2 < text.size() &&
               std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string DecodeMimeHeader(const std::string& value) {
  std::string out;
  size_t at = 0;
  bool lastWasWord = false;
  while (at < value.size()) {
    const size_t start = value.find("=?", at);
    if (start == std::string::npos) {
      out += value.substr(at);
      break;
    }
    const size_t charsetEnd = value.find('?', start + 2);
    const size_t encodingEnd = charsetEnd == std::string::npos ? charsetEnd : value.find('?', charsetEnd + 1);
    const size_t end = encodingEnd == std::string::npos ? encodingEnd : value.find("?=", encodingEnd + 1);
    if (end == std::string::npos) {
      out += value.substr(at);
      break;
    }
    const std::string between = value.substr(at, start - at);
    if (!(lastWasWord && between.find_first_not_of(" \t\r\n") == std::string::npos)) out += between;
    const char encoding = static_cast<char>(std::toupper(static_cast<unsigned char>(value[charsetEnd + 1])));
    const std::string payload = value.substr(encodingEnd + 1, end - encodingEnd - 1);
    out += encoding == 'B' ? Base64Decode(payload) : QDecode(payload);
    lastWasWord = true;
    at = end + 2;
  }
  const size_t first = out.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : out.substr(first);
}

void PrintDemoSummary(std::ostream& out, Env& env, const DemoPlaces& places,
                      const std::string& result, const RunLogs& logs) {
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
}

}  // namespace q7
