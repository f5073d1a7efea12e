/*
 * Prepares the databases, settings and request for a run, starts the host program as a child
 * process, and reads back what it left in its output files, databases and mail folders. MakeData
 * comes first, as GiveMobiles updates the users it inserts. WriteRun or WriteSmsRun then writes a
 * .toml and a .xml with the same base name, and Start relies on that pairing to find the settings.
 * Run chains Start, Wait and ReadFile; a test that must act while the host is alive calls Start
 * and Wait itself. SmallDisk is independent of the fixture and puts a size-limited tmpfs over a
 * folder.
 */
#include "fault_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/database_files.h"
#include "platform/settings.h"
#include "platform/xml/xml_document.h"

extern char** environ;

namespace q7::test {
namespace {

// Used for the first mount and for remounts, so a remount keeps the size limit: 64 gives
// "size=64k,mode=0755".
std::string MountOptions(size_t kib) { return "size=" + std::to_string(kib) + "k,mode=0755"; }

// A failed ASSERT returns from this function only, so ExecOn still goes on to close the handle.
// The message is copied before sqlite3_free releases it; on success it is null, which sqlite3_free
// accepts.
void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string why = error ? error : "";
  sqlite3_free(error);
  ASSERT_EQ(rc, SQLITE_OK) << why;
}

void ExecOn(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a wrong path fails here instead of leaving a new, empty database
  // behind.
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  Exec(db, sql);
  sqlite3_close(db);
}

}  // namespace

// A refused mount is not a test failure: mounted_ stays false and why_ keeps the reason for the
// skip message. errno is read straight after mount, before another call can change it.
SmallDisk::SmallDisk(const std::string& dir, size_t kib, bool readOnly) : dir_(dir), kib_(kib) {
  std::filesystem::create_directories(dir_);
  const unsigned long flags = readOnly ? MS_RDONLY : 0;
  if (mount("tmpfs", dir_.c_str(), "tmpfs", flags, MountOptions(kib_).c_str()) == 0) {
    mounted_ = true;
  } else {
    why_ = std::strerror(errno);
  }
}

SmallDisk::~SmallDisk() {
  // The lazy detach works even if a file on the disk is still open. A SmallDisk local to a test
  // body goes away before TearDown, which could not remove a folder that is still a mount point.
  if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
}

// The flush after each write pushes the data out of the stream's buffer, so a full disk sets the
// stream's error state and the next write ends the loop. Both streams close on return, which lets
// Free give the space back by removing the files.
void SmallDisk::Fill() {
  std::ofstream out(dir_ + "/filler", std::ios::binary);
  const std::string block(4096, 'f');
  while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) out.flush();
  // A last partial block takes what the whole ones left.
  std::ofstream tail(dir_ + "/filler-tail", std::ios::binary);
  while (tail.put('f')) tail.flush();
}

void SmallDisk::Free() {
  std::filesystem::remove(dir_ + "/filler");
  std::filesystem::remove(dir_ + "/filler-tail");
}

void SmallDisk::SetReadOnly(bool readOnly) {
  // MS_REMOUNT changes the flags of the existing mount and keeps its files. Going read-only fails
  // while a file on it is open for writing, so no writer may be running.
  const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
  ASSERT_EQ(mount("tmpfs", dir_.c_str(), "tmpfs", flags, MountOptions(kib_).c_str()), 0)
      << std::strerror(errno);
}

void FaultFixture::SetUp() {
  // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char pattern[] = "/tmp/q7faults-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
}

void FaultFixture::TearDown() {
  // The error_code overload reports a failed removal without throwing, so cleaning up cannot fail
  // a test.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

// Operator ids count from 0 and card ids from 1: 2 operators and 1 asset give user0, user1 and
// A-1. Each batch is one transaction, so it is committed once and not row by row.
void FaultFixture::MakeData(const std::string& dataDir, int operators, int assets) {
  Settings settings;
  CreateSystemDatabase(dataDir, settings);
  CreateAccountDatabase(dataDir, "001", "2026");
  std::string users = "BEGIN;";
  for (int i = 0; i < operators; ++i) {
    const std::string id = "user" + std::to_string(i);
    users += "INSERT INTO Ua_User VALUES ('" + id + "','Operator " + std::to_string(i) + "','" + id +
             "@example.com',NULL,'en-US');INSERT INTO ua_holdauth VALUES ('001',2026,'" + id +
             "',1,'FA18082');";
  }
  ExecOn(SystemDatabasePath(dataDir), users + "COMMIT;");
  // The period, date and type rows stand before the loop, so the batch is valid SQL even with no
  // assets. Each card has an lLife of 36, with lDeprMonths11 one short of it at 35 and
  // lDeprMonths12 equal to it.
  std::string cards =
      "BEGIN;INSERT INTO accinformation VALUES ('fa','iLastPeriod','12'),"
      "('fa','dWritableDate','2026-12-01');INSERT INTO fa_AssetTypes VALUES ('01','Computers');";
  for (int i = 1; i <= assets; ++i) {
    const std::string n = std::to_string(i);
    cards += "INSERT INTO fa_Cards (sCardID, sCardNum, sAssetNum, sAssetName, sTypeNum, sDeptNames, "
             "lLife, dblValue, dblBV, dInputdate, dblDeprT12, lDeprMonths11, lDeprMonths12) VALUES (" +
             n + ",'C" + n + "','A-" + n + "','Asset " + n +
             "','01','Finance',36,'1000.5','100.00','2024-01-15','900.50',35,36);";
  }
  ExecOn(AccountDatabasePath(dataDir, "001", "2026"), cards + "COMMIT;");
}

// The filter goes into a double-quoted XML attribute as it stands, so a quote, ampersand or
// less-than sign in it must already be escaped. The temporary streams close at the end of their
// statements, so both files are complete on return.
std::string FaultFixture::WriteRun(const std::string& dataDir, const std::string& maildir,
                                   const std::string& name, const std::string& filter) {
  std::ofstream(dir_ + "/" + name + ".toml")
      << "[resources]\ndir = \"" << Q7_SOURCE_DIR << "/resources\"\n"
      << "[mail]\ntransport = \"maildir\"\nmaildir = \"" << maildir << "\"\n";
  const std::string source = "Provider=SQLite;Data Source=" + dataDir + ";";
  const std::string request = dir_ + "/" + name + ".xml";
  std::ofstream(request) << "<alert account=\"001\" year=\"2026\" ConnString=\"" << source
                         << "\" AppServer=\"" << source
                         << "\"><Notify mail=\"checked\" sms=\"\" infocenter=\"checked\">"
                            "<Object all=\"checked\" filter=\""
                         << filter << "\" ids=\"\"/></Notify></alert>";
  return request;
}

void FaultFixture::GiveMobiles(const std::string& dataDir) {
  // substr from position 5 drops the four letters of "user", so each number is distinct: user7
  // gets 13800137 and user12 gets 138001312.
  ExecOn(SystemDatabasePath(dataDir), "UPDATE Ua_User SET cUserHand = '1380013' || substr(cUser_id, 5)");
}

std::string FaultFixture::WriteSmsRun(const std::string& dataDir, const std::string& maildir,
                                      const std::string& server, const std::string& name,
                                      const std::string& extra) {
  const bool url = server.rfind("http", 0) == 0;
  std::ofstream(dir_ + "/" + name + ".toml")
      << "[resources]\ndir = \"" << Q7_SOURCE_DIR << "/resources\"\n"
      << "[mail]\ntransport = \"maildir\"\nmaildir = \"" << maildir << "\"\n"
      << "[sms]\n" << (url ? "gateways" : "outbox_dirs") << " = [\"" << server << "\"]\n"
      << extra;
  const std::string source = "Provider=SQLite;Data Source=" + dataDir + ";";
  const std::string request = dir_ + "/" + name + ".xml";
  std::ofstream(request) << "<alert account=\"001\" year=\"2026\" ConnString=\"" << source
                         << "\" AppServer=\"" << source
                         << "\"><Notify mail=\"checked\" sms=\"checked\" infocenter=\"checked\">"
                            "<Object all=\"checked\" filter=\"\" ids=\"\"/></Notify>"
                            "<Communication><Sms server=\""
                         << (url ? "" : "file:") << server << "\"/></Communication></alert>";
  return request;
}

pid_t FaultFixture::Start(const std::string& request, const std::string& outFile,
                          const std::vector<std::string>& extra) {
  const std::string program = std::string(Q7_BUILD_DIR) + "/q7faalert";
  // Swaps the last four characters for the settings extension, run.xml to run.toml, so the request
  // name must end in .xml.
  const std::string config = request.substr(0, request.size() - 4) + ".toml";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (outFile + ".err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args{program, "alert", request, "--config", config};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  // The pointers refer to the strings inside args, so args must be complete before this loop;
  // adding to it later could move them.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number rather than setting errno, so rc is what strerror gets.
  EXPECT_EQ(rc, 0) << std::strerror(rc);
  return pid;
}

int FaultFixture::Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A host ended by SIGKILL, signal 9, comes back as 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

HostRun FaultFixture::Run(const std::string& request) {
  // The counter lasts for the whole test process, so a second run in one test does not overwrite
  // the first one's output. The files are read only after Wait, when the host has finished
  // writing.
  static int runs = 0;
  const std::string out = dir_ + "/out" + std::to_string(++runs);
  const pid_t pid = Start(request, out);
  HostRun run;
  run.exitCode = Wait(pid);
  run.out = ReadFile(out);
  run.err = ReadFile(out + ".err");
  return run;
}

std::vector<std::string> FaultFixture::Query(const std::string& path, const std::string& sql) {
  std::vector<std::string> values;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and it still has to be closed.
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << path;
    return values;
  }
  // Waits up to 10 seconds for a lock, as a host process may be writing to the same database.
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
  } else {
    ADD_FAILURE() << sqlite3_errmsg(db) << ": " << sql;
  }
  // The statement must be finalized first, or sqlite3_close refuses with a busy error. Finalizing
  // a null statement does nothing.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return values;
}

std::string FaultFixture::IntegrityOf(const std::string& path) {
  std::string all;
  // A sound database gives the single row "ok"; problem rows are joined, so a comparison with "ok"
  // fails and shows them all.
  for (const std::string& line : Query(path, "PRAGMA integrity_check")) all += line;
  return all;
}

std::map<std::string, long> FaultFixture::MessagesPerUser(const std::string& dataDir) {
  std::map<std::string, long> counts;
  const auto rows =
      Query(SystemDatabasePath(dataDir), "SELECT cReceiver || ' ' || count(*) FROM UA_Message GROUP BY cReceiver");
  for (const std::string& row : rows) {
    // Splits at the last blank, so a receiver name may itself contain blanks: "user3 2" becomes
    // user3 with 2. Receivers without messages have no entry.
    const size_t blank = row.rfind(' ');
    counts[row.substr(0, blank)] = std::stol(row.substr(blank + 1));
  }
  return counts;
}

std::vector<std::string> FaultFixture::FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ignored;
  // A missing folder gives an empty list and no exception, so an empty result does not prove that
  // the folder exists.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    files.push_back(entry.path().string());
  }
  return files;
}

namespace {

// Base64 lines with CRLF ends, a whole number of 4-digit groups.
bool IsWholeBase64(std::string_view text) {
  size_t digits = 0;
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) return false;
    // Padding counts as digits: "QQ==" has four and passes, "QQ=" has three and does not.
    ++digits;
  }
  return digits > 0 && digits % 4 == 0;
}

// Quoted-printable lines with CRLF ends, no escape cut short.
bool IsWholeQuotedPrintable(std::string_view text) {
  // An empty body is not whole, and one cut inside a line lacks the final CRLF.
  if (text.empty() || !text.ends_with("\r\n")) return false;
  for (size_t at = text.find('='); at != std::string_view::npos; at = text.find('=', at + 1)) {
    if (at + 2 >= text.size()) return false;
  }
  return true;
}

// A body as the headers in front of it say it is encoded.
bool IsWholeBody(std::string_view headers, std::string_view body) {
  if (headers.find("Content-Transfer-Encoding: quoted-printable") != std::string_view::npos) {
    return IsWholeQuotedPrintable(body);
  }
  // Any other encoding is held to the base64 rule, so plain text with blanks in it fails.
  return IsWholeBase64(body);
}

}  // namespace

bool FaultFixture::IsWholeMail(const std::string& path) {
  const std::string text = ReadFile(path);
  const size_t blank = text.find("\r\n\r\n");
  if (blank == std::string::npos || !text.ends_with("\r\n")) return false;
  const std::string head = text.substr(0, blank);
  const size_t boundaryAt = head.find("boundary=\"");
  if (boundaryAt == std::string::npos) return IsWholeBody(head, std::string_view(text).substr(blank + 4));
  // 10 is the length of boundary=" with its opening quote, so start is the first character of the
  // value.
  const size_t start = boundaryAt + 10;
  const std::string boundary = head.substr(start, head.find('"', start) - start);
  // Every part is whole, and the closing boundary ends the message.
  const std::string delimiter = "--" + boundary;
  if (!text.ends_with(delimiter + "--\r\n")) return false;
  size_t parts = 0;
  // The CRLF after the delimiter makes this match part openings only, since the closing boundary
  // has two more dashes there.
  for (size_t at = text.find(delimiter + "\r\n", blank); at != std::string::npos;
       at = text.find(delimiter + "\r\n", at + 1)) {
    const size_t bodyStart = text.find("\r\n\r\n", at);
    // Finds the next delimiter of either kind, so the last part ends at the closing boundary. A
    // blank line found beyond that point belongs to a later part, which means this one has no
    // body.
    const size_t bodyEnd = text.find(delimiter, at + delimiter.size());
    if (bodyStart == std::string::npos || bodyEnd == std::string::npos || bodyStart > bodyEnd) return false;
    const std::string_view all(text);
    if (!IsWholeBody(all.substr(at, bodyStart - at), all.substr(bodyStart + 4, bodyEnd - bodyStart - 4))) {
      return false;
    }
    ++parts;
  }
  return parts > 0;
}

std::string FaultFixture::RecipientOf(const std::string& path) {
  std::istringstream lines(ReadFile(path));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("To: ")) {
      std::string to = line.substr(4);
      // getline removes the line feed but leaves the carriage return of a CRLF ending.
      if (!to.empty() && to.back() == '\r') to.pop_back();
      return to;
    }
  }
  return "";
}

// A file that cannot be opened reads as an empty string, which IsWholeMail then rejects for want
// of a blank line.
std::string FaultFixture::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The two bracketed markers let a test tell an unreadable answer from a missing attribute.
std::string FaultFixture::Attribute(const std::string& resultXml, const std::string& name) {
  XmlDocument doc;
  if (!doc.LoadXml(resultXml)) return "<not a result document>";
  const Variant value = doc.DocumentElement()->GetAttribute(name);
  return value.IsNull() ? "<absent>" : value.AsString();
}

}  // namespace q7::test
