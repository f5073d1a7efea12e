// The SMS library through its C entries, as the component loads it: the
// outbox transport, the results of SMSCall, and the Kannel transport against a
// small loopback HTTP server (for what only the wire shows) and a real Kannel.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/kannel_harness.h"
#include "harness/loopback_ports.h"

namespace q7 {
namespace {

using test::ListenOnLoopback;

using SmsCallEntry = int32_t (*)(char*, char*, const char*);
using ConfigureEntry = int32_t (*)(const char*, const char*);
using CloseEntry = int32_t (*)();

// The tests' own copy of SMSCall's results. kNoTransport is expected for an empty server text, an
// unknown scheme or one holding line breaks. kNotAllowed is for a known scheme whose target the
// settings do not list. kTransportFailure means the target was allowed but could not be used.
constexpr int32_t kSent = 1;
constexpr int32_t kNothingToSend = 0;
constexpr int32_t kRefused = 2;
constexpr int32_t kTransportFailure = -1;
constexpr int32_t kNoTransport = 3;
constexpr int32_t kNotAllowed = 4;

// Tests search files and stderr for these two, so each must be a text that nothing else would
// print. Both hold only characters that percent-encoding leaves alone, which lets SenderGoesAsFrom
// find them unchanged in a query.
const char kUsername[] = "sms-user";
const char kPassword[] = "Pa55-w0rd-never-shown";

// ---------------------------------------------------------------------------
// The library, loaded the way the component loads it.

class SmsLibrary {
 public:
  // RTLD_NOW resolves every symbol here, so an unresolved one fails the load instead of a later
  // call in the middle of a test. RTLD_LOCAL keeps the library's symbols from serving other
  // modules.
  SmsLibrary() : handle_(dlopen(Q7_BUILD_DIR "/libq7smsclient.so", RTLD_NOW | RTLD_LOCAL)) {
    // After a failed load the entry pointers keep their null initialisers, which is what loaded()
    // looks at.
    if (!handle_) return;
    sms_call_ = reinterpret_cast<SmsCallEntry>(dlsym(handle_, "SMSCall"));
    configure_ = reinterpret_cast<ConfigureEntry>(dlsym(handle_, "ConfigureDelivery"));
    close_ = reinterpret_cast<CloseEntry>(dlsym(handle_, "CloseDelivery"));
    // SetTokenEntry is declared further down in the class. That compiles because member function
    // bodies are read as if the class were already complete.
    set_token_ = reinterpret_cast<SetTokenEntry>(dlsym(handle_, "SetReceiptToken"));
  }
  // The entry pointers lead into the library's code, so no call may follow once the handle is
  // closed.
  ~SmsLibrary() {
    if (handle_) dlclose(handle_);
  }
  // A copy would share the handle, and the two destructors would close it twice.
  SmsLibrary(const SmsLibrary&) = delete;
  SmsLibrary& operator=(const SmsLibrary&) = delete;

  bool loaded() const { return sms_call_ && configure_ && close_; }

  // Passes `server` in a heap buffer of exactly its size, as the caller does.
  int32_t Send(const std::string& server, const char* message) {
    // The buffer lives only for this call and is separate from the caller's string, so whatever
    // the library writes into it is gone afterwards. Tests that want to inspect it use Call.
    auto buffer = std::make_unique<char[]>(server.size() + 1);
    // The extra byte copied is the terminating zero that c_str() guarantees.
    std::memcpy(buffer.get(), server.c_str(), server.size() + 1);
    return sms_call_(buffer.get(), nullptr, message);
  }
  // The text is handed over as a C string and so ends at its first zero byte. A null message has
  // to take the const char* overload, because a std::string cannot be built from null.
  int32_t Send(const std::string& server, const std::string& message) {
    return Send(server, message.c_str());
  }
  // Hands the pointer over untouched, so a test can pass null or compare its own buffer after the
  // call.
  int32_t Call(char* server, const char* message) { return sms_call_(server, nullptr, message); }
  int32_t Configure(const char* name, const char* value) { return configure_(name, value); }
  // A list setting, one entry per line.
  int32_t Configure(const char* name, const std::vector<std::string>& entries) {
    std::string lines;
    // The line break goes between entries only: {"a", "b"} becomes "a\nb", and an empty vector
    // becomes "", the value SetUp uses for an empty list.
    for (const std::string& entry : entries) lines += (lines.empty() ? "" : "\n") + entry;
    return configure_(name, lines.c_str());
  }
  // Ends a run without unloading the library: the next send opens the outbox file again, and
  // reasons already told may be told once more.
  int32_t EndRun() { return close_(); }
  int32_t SetReceiptToken(const char* token) { return set_token_(token); }

 private:
  void* handle_;
  SmsCallEntry sms_call_ = nullptr;
  ConfigureEntry configure_ = nullptr;
  CloseEntry close_ = nullptr;
  using SetTokenEntry = int32_t (*)(const char*);
  SetTokenEntry set_token_ = nullptr;
};

// What the library writes on stderr while one of these lives.
class CapturedStderr {
 public:
  // The redirection works on the descriptor, not on the stdio stream, so it catches the library's
  // output however it is written. If no temporary file can be made, stderr stays where it is and
  // Text() returns an empty string.
  CapturedStderr() : file_(std::tmpfile()) {
    // Anything still buffered belongs to the old target and must leave before the descriptor is
    // switched.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    if (file_) dup2(fileno(file_), STDERR_FILENO);
  }
  // Restoring here as well gives the terminal back when a failed ASSERT leaves a test before it
  // calls Text().
  ~CapturedStderr() { Restore(); if (file_) std::fclose(file_); }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  // Everything written so far; stderr is the terminal's again after this.
  std::string Text() {
    // This has to come before the rewind: the redirected stderr shares its file offset with file_,
    // so a write during the reading would land in the wrong place.
    Restore();
    if (!file_) return "";
    std::string text;
    std::rewind(file_);
    // The character is held in an int because EOF must stay distinct from the byte 0xFF.
    for (int c; (c = std::fgetc(file_)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
  }

 private:
  void Restore() {
    // A negative saved_ means there is nothing to put back, so Text() and the destructor can both
    // call this and the second call does nothing.
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }

  std::FILE* file_;
  int saved_ = -1;
};

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search resumes one byte after the last hit, so overlapping hits count too: "aa" is found
  // twice in "aaa", at 0 and at 1.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The library keeps its settings while it stays loaded, so every test states
// the ones it relies on; no gateway and no outbox folder is allowed until a
// test lists it.
class SmsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The assertion stops the set-up here, before the null entry pointers of a failed load could
    // be called by the lines below.
    ASSERT_TRUE(library_.loaded()) << dlerror();
    // Each result is asserted because a refused setting keeps its earlier value, and the test
    // would then run with something it did not ask for.
    ASSERT_EQ(library_.Configure("username", kUsername), 1);
    ASSERT_EQ(library_.Configure("password", kPassword), 1);
    ASSERT_EQ(library_.Configure("sender", ""), 1);
    ASSERT_EQ(library_.Configure("timeout_s", "10"), 1);
    ASSERT_EQ(library_.Configure("charset", "UTF-8"), 1);
    ASSERT_EQ(library_.Configure("gateways", ""), 1);
    ASSERT_EQ(library_.Configure("outbox_dirs", ""), 1);
  }
  // Ending the run closes the outbox file and forgets the reasons already told, so the next test
  // starts its own counts of lines and messages from nothing.
  void TearDown() override { library_.EndRun(); }

  // A failed ASSERT in a helper leaves only the helper. The test goes on, and its sends then show
  // the missing entry as kNotAllowed.
  void AllowGateways(const std::vector<std::string>& urls) {
    ASSERT_EQ(library_.Configure("gateways", urls), 1);
  }
  void AllowOutboxDirs(const std::vector<std::string>& folders) {
    ASSERT_EQ(library_.Configure("outbox_dirs", folders), 1);
  }

  // GoogleTest builds a new fixture object for each test, so the library is opened and closed once
  // around every one of them.
  SmsLibrary library_;
};

// ---------------------------------------------------------------------------
// Helpers for the outbox.

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the six X in place, so it needs a writable string and not a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "q7sms-XXXXXX").string();
    // On failure the path is empty, and the destructor takes that as nothing to remove.
    path_ = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TempFolder() {
    // The overload with an error code does not throw, which matters in a destructor; a folder that
    // cannot be removed is simply left.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A file that cannot be opened reads as an empty string, so to the callers a missing outbox looks
// like one with no lines.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline treats the line break as an end, not a separator: "a\nb\n" and "a\nb" both give two
  // lines, and an empty text gives none. A test that cares about the final break has to check it
  // separately.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---------------------------------------------------------------------------
// A loopback HTTP server that answers every request with one fixed answer and
// counts the connections it accepts.

struct CannedAnswer {
  // The defaults form an answer that counts as sent, so tests about something else can create the
  // server without arguments.
  int status = 202;
  std::string body = "0: Accepted for delivery";
  std::string extra_headers;  // each ending in "\r\n"
  // When set, body is ignored and the answer is "Rejected: " followed by the request line, query
  // and all.
  bool echo_request = false;  // the body is the request line, as some gateways answer
};

class FakeSendsms {
 public:
  // The failure is recorded with ADD_FAILURE because GoogleTest's fatal assertions cannot be used
  // in a constructor. The thread is then not started, and the destructor copes with that.
  explicit FakeSendsms(CannedAnswer answer = {}) : answer_(std::move(answer)) {
    // The socket is listening before the constructor returns, so a test can send at once; the
    // kernel holds the connection until Serve accepts it.
    listener_ = ListenOnLoopback(16, port_);
    if (listener_ < 0 || pipe(wake_) != 0) {
      ADD_FAILURE() << "the fake sendsms server cannot listen";
      return;
    }
    // Started in the body and not in the initialiser list, because Serve uses mutex_ and the
    // counters, which are declared after thread_ and would not exist yet.
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeSendsms() {
    // Serve sleeps in poll without a time limit, so only a byte in the wake pipe brings it out. A
    // thread that was not started is not joinable and needs neither the byte nor the join.
    if (thread_.joinable()) {
      (void)!write(wake_[1], "x", 1);
      thread_.join();
    }
    // The thread polls these descriptors until it ends, so they are closed after the join; -1
    // marks one that was not opened.
    for (int descriptor : {listener_, wake_[0], wake_[1]}) {
      if (descriptor >= 0) close(descriptor);
    }
  }
  FakeSendsms(const FakeSendsms&) = delete;
  FakeSendsms& operator=(const FakeSendsms&) = delete;

  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/cgi-bin/sendsms";
  }
  // Counts accepted connections, not requests. A client that reuses its connection raises
  // Requests() but not this.
  int Connections() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return connections_;
  }
  size_t Requests() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return request_lines_.size();
  }
  // The first line of every request, "GET /cgi-bin/sendsms?... HTTP/1.1".
  std::vector<std::string> RequestLines() const {
    // The caller gets a copy made under the lock, so it can be read freely while the server thread
    // goes on adding lines.
    std::lock_guard<std::mutex> hold(mutex_);
    return request_lines_;
  }

 private:
  // A request may arrive in pieces, so pending keeps what a client has sent so far from one poll
  // round to the next.
  struct Client {
    int descriptor;
    std::string pending;
  };

  void Serve() {
    std::vector<Client> clients;
    for (;;) {
      // Slots 0 and 1 are the wake pipe and the listener, so client number i sits in slot i + 2.
      // The list is rebuilt each round because clients come and go.
      std::vector<pollfd> watched = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      for (const Client& client : clients) watched.push_back({client.descriptor, POLLIN, 0});
      // A signal can interrupt poll; the round is then just repeated.
      if (poll(watched.data(), watched.size(), -1) < 0) continue;
      // Checked first, so that a pending shutdown wins over new work.
      if (watched[0].revents) break;
      // Accept may lengthen clients, but the loop below stops at the size of watched, fixed
      // before. With one client watched has 3 slots, so a newcomer at index 1 waits for the next
      // round.
      if (watched[1].revents) Accept(clients);
      for (size_t i = 2; i < watched.size(); ++i) {
        if (watched[i].revents && !Reply(clients[i - 2])) {
          close(clients[i - 2].descriptor);
          // The entry is only marked here. Erasing it inside the loop would shift the later
          // clients and break the match between slot i and client i - 2.
          clients[i - 2].descriptor = -1;
        }
      }
      std::erase_if(clients, [](const Client& client) { return client.descriptor < 0; });
    }
    for (const Client& client : clients) close(client.descriptor);
  }

  void Accept(std::vector<Client>& clients) {
    // Close-on-exec keeps programs started by the test process from inheriting the connection and
    // holding it open.
    int descriptor = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (descriptor < 0) return;
    clients.push_back({descriptor, ""});
    // The lock guards only the counter the test thread reads; the client list belongs to the
    // server thread alone.
    std::lock_guard<std::mutex> hold(mutex_);
    ++connections_;
  }

  // Reads what arrived and answers every complete request; false when the
  // client has gone.
  bool Reply(Client& client) {
    char chunk[4096];
    ssize_t got = recv(client.descriptor, chunk, sizeof chunk, 0);
    // Zero means the client closed its end and a negative value is an error; the caller drops the
    // client in both cases.
    if (got <= 0) return false;
    client.pending.append(chunk, static_cast<size_t>(got));
    // One read may complete several requests or none, so this repeats until no blank line is left.
    // The end of the headers is taken as the end of the request, which fits requests without a
    // body.
    for (size_t end; (end = client.pending.find("\r\n\r\n")) != std::string::npos;) {
      {
        // The line is recorded before the answer goes out, so once the library's Send has
        // returned, its request is already in Requests(). The inner block frees the lock before
        // the socket is written.
        std::lock_guard<std::mutex> hold(mutex_);
        request_lines_.push_back(client.pending.substr(0, client.pending.find("\r\n")));
      }
      // The echoed line is copied here because the erase below removes the request from pending.
      const std::string body = answer_.echo_request
                                   ? "Rejected: " + client.pending.substr(0, client.pending.find("\r\n"))
                                   : answer_.body;
      // The 4 is the length of the blank line's "\r\n\r\n"; what follows belongs to the next
      // request and stays.
      client.pending.erase(0, end + 4);
      // An exact Content-Length tells the client where the body ends while the connection stays
      // open, without which KeepsOneConnectionPerGateway could not hold.
      std::string reply = "HTTP/1.1 " + std::to_string(answer_.status) + " Answer\r\n" +
                          "Content-Length: " + std::to_string(body.size()) + "\r\n" +
                          answer_.extra_headers + "\r\n" + body;
      // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could
      // end the whole test program.
      if (send(client.descriptor, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) return false;
    }
    return true;
  }

  // Not changed after construction, so the server thread reads it without the lock.
  CannedAnswer answer_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  // Guards connections_ and request_lines_, which the server thread writes and the test thread
  // reads. It is mutable because the reading methods are const.
  mutable std::mutex mutex_;
  int connections_ = 0;
  std::vector<std::string> request_lines_;
};

// ---------------------------------------------------------------------------
// The outbox transport.

using SmsOutbox = SmsTest;

// Each line holds exactly the bytes nlohmann::json writes for the three
// fields, escapes included.
TEST_F(SmsOutbox, AppendsOneUtf8LinePerMessageToACreatedFolder) {
  struct Case {
    const char* charset;
    const char* message;
    const char* to;
    const char* text;
  };
  // The message splits at its first comma, so "A,1" keeps its own comma in the text. Bytes that do
  // not decode become "?": 0x81 alone is half a GBK character, so "end\x81" is expected as "end?".
  const Case cases[] = {
      {"UTF-8", "13800000001,Card[C-1];Asset[A,1]", "13800000001", "Card[C-1];Asset[A,1]"},
      {"UTF-8", "13800000002,卡片[C-2];资产名称[打印机]", "13800000002", "卡片[C-2];资产名称[打印机]"},
      {"GBK", "13800000003,\xD6\xD0\xCE\xC4\xD7\xCA\xB2\xFA", "13800000003", "中文资产"},
      {"CP1252", "13800000004,caf\xE9 \"quoted\"", "13800000004", "café \"quoted\""},
      {"UTF-8", "13800000005,\xFFok\xE4", "13800000005", "?ok?"},
      {"GBK", "13800000006,end\x81", "13800000006", "end?"},
      {"UTF-8", "1380\t0007,a\\b/c\x01\x1F\b\f\n\r\x7F\"", "1380\t0007", "a\\b/c\x01\x1F\b\f\n\r\x7F\""},
      // Runs of plain bytes between escapes, characters beyond ASCII and a
      // bad byte at the end.
      {"UTF-8", "13800000008,\"a\"资产[\\x]\x02ok é\n\xC3", "13800000008", "\"a\"资产[\\x]\x02ok é\n?"},
  };
  TempFolder temp;
  AllowOutboxDirs({temp.path()});
  // Three levels are missing below the listed folder, and the first send has to make them all.
  const std::string folder = temp.path() + "/not/yet/there";
  const std::string server = "file:" + folder;
  for (const Case& c : cases) {
    // The charset changes between messages of one run, so it must apply from the next message on,
    // not from the next opening of the file.
    ASSERT_EQ(library_.Configure("charset", c.charset), 1) << c.charset;
    EXPECT_EQ(library_.Send(server, c.message), kSent) << c.message;
  }

  std::string written = ReadWholeFile(folder + "/sms.jsonl");
  std::vector<std::string> lines = Lines(written);
  // Some texts contain a line break. It has to be written as an escape, or there would be more
  // lines than cases and the indexes below would no longer match.
  ASSERT_EQ(lines.size(), std::size(cases));
  // Checked on the raw text because Lines() cannot tell whether the last line was ended.
  EXPECT_EQ(written.back(), '\n');
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(cases[i].message);
    // The plain json type sorts its keys and would write "server" first. The ordered one keeps the
    // order of insertion, which the comparison of whole lines depends on.
    nlohmann::ordered_json expected;
    expected["to"] = cases[i].to;
    expected["text"] = cases[i].text;
    expected["server"] = server;
    EXPECT_EQ(lines[i], expected.dump());
  }
  EXPECT_EQ(written.find(kPassword), std::string::npos);
  EXPECT_EQ(written.find(kUsername), std::string::npos);
}

// The writer passes plain bytes several at a time: a byte that needs a look
// is caught wherever it stands in a run of plain ones, and the bytes next to
// the escaped ones in value (blank, "!", "#", "[", "]", DEL) go as they are.
TEST_F(SmsOutbox, EveryByteThatNeedsALookIsCaughtAtEveryPlace) {
  // sent holds the bytes handed over. written is what should come out, which differs only for the
  // invalid bytes that turn into "?".
  struct Special {
    std::string sent;
    std::string written;  // as the text decodes
  };
  const Special specials[] = {{"\"", "\""},   {"\\", "\\"},     {"\x01", "\x01"},     {"\x1F", "\x1F"},
                              {"\n", "\n"},   {"é", "é"},       {"资", "资"},       {"\xFF", "?"},
                              {"\xC3", "?"},   {" ", " "},       {"!#[]\x7F", "!#[]\x7F"}};
  // With 24 letters the special text can stand at offsets 0 to 24, so the 11 specials give 275
  // lines.
  const std::string plain = "abcdefghijklmnopqrstuvwx";
  TempFolder temp;
  AllowOutboxDirs({temp.path()});
  const std::string server = "file:" + temp.path();
  std::vector<std::string> expected;
  for (const Special& special : specials) {
    // The last round, with at equal to the length, puts the special at the very end, where "\xC3"
    // is a character cut off by the end of the text.
    for (size_t at = 0; at <= plain.size(); ++at) {
      const std::string text = plain.substr(0, at) + special.sent + plain.substr(at);
      ASSERT_EQ(library_.Send(server, "138," + text), kSent);
      nlohmann::ordered_json line;
      line["to"] = "138";
      line["text"] = plain.substr(0, at) + special.written + plain.substr(at);
      line["server"] = server;
      expected.push_back(line.dump());
    }
  }
  // Comparing the whole vectors also checks the order of the lines and that there are no extra
  // ones.
  EXPECT_EQ(Lines(ReadWholeFile(temp.path() + "/sms.jsonl")), expected);
}

// The file stays open for the run: a file moved away during a run still gets
// its lines, and the next run writes to a new one.
TEST_F(SmsOutbox, EachRunOpensTheFileAfresh) {
  TempFolder temp;
  AllowOutboxDirs({temp.path()});
  const std::string server = "file:" + temp.path();
  const std::string file = temp.path() + "/sms.jsonl";
  ASSERT_EQ(library_.Send(server, "138,first"), kSent);
  // A rename does not disturb an open descriptor, so the second message follows the file to its
  // new name. Had the library opened the file by name for each message, "second" would be in a new
  // file.
  std::filesystem::rename(file, file + ".1");
  ASSERT_EQ(library_.Send(server, "138,second"), kSent);
  library_.EndRun();
  ASSERT_EQ(library_.Send(server, "138,third"), kSent);

  EXPECT_EQ(Lines(ReadWholeFile(file + ".1")).size(), 2u);
  ASSERT_EQ(Lines(ReadWholeFile(file)).size(), 1u);
  EXPECT_NE(ReadWholeFile(file).find("third"), std::string::npos);
  // The mask leaves only the permission bits; the file must be readable and writable by its owner
  // and closed to everyone else.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(SmsOutbox, RejectedCharsetKeepsTheOneBefore) {
  TempFolder temp;
  AllowOutboxDirs({temp.path()});
  ASSERT_EQ(library_.Configure("charset", "GBK"), 1);
  // The refusal must leave GBK in force. Were the bytes below read as UTF-8 instead, none would
  // form a valid character and the text would be four question marks.
  EXPECT_EQ(library_.Configure("charset", "NO-SUCH-CODE-PAGE"), 0);
  ASSERT_EQ(library_.Send("file:" + temp.path(), "138,\xD6\xD0\xCE\xC4"), kSent);

  // parse throws on anything after the first value, so this also fails if the file holds more than
  // one line.
  auto line = nlohmann::json::parse(ReadWholeFile(temp.path() + "/sms.jsonl"));
  EXPECT_EQ(line.value("text", ""), "中文");
}

// Lines far longer than any stdio buffer, from several processes at once:
// each must still arrive whole.
TEST_F(SmsOutbox, LinesOfConcurrentWritersNeverInterleave) {
  constexpr int kWriters = 4;
  constexpr int kMessagesEach = 25;
  TempFolder temp;
  AllowOutboxDirs({temp.path()});
  const std::string server = "file:" + temp.path();
  std::vector<pid_t> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    // Nothing has been sent before the fork, so no outbox file is open yet. Each child opens it
    // for itself and has its own file offset, as unrelated processes would.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The writer's number is the recipient and also picks the letter, 0 with "a" up to 3 with
      // "d", so any line can be checked against its own recipient.
      std::string message = std::to_string(writer) + "," + std::string(64 * 1024, 'a' + writer);
      bool all_sent = true;
      for (int i = 0; i < kMessagesEach; ++i) all_sent &= library_.Send(server, message) == kSent;
      // _exit skips the destructors and exit handlers. A child that returned normally would delete
      // the folder the others are writing to and go on with the remaining tests.
      _exit(all_sent ? 0 : 1);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code, so that is tested first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::map<std::string, int> lines_per_writer;
  for (const std::string& text : Lines(ReadWholeFile(temp.path() + "/sms.jsonl"))) {
    // With exceptions switched off, a broken line comes back as a discarded value and gets a clear
    // message.
    auto line = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(line.is_discarded()) << "a line is broken";
    std::string to = line.value("to", "");
    ASSERT_FALSE(to.empty());
    // Comparing all 65,536 letters shows a stray piece of another writer's line even where the
    // JSON still parses.
    EXPECT_EQ(line.value("text", ""), std::string(64 * 1024, 'a' + std::stoi(to)));
    ++lines_per_writer[to];
  }
  EXPECT_EQ(lines_per_writer.size(), static_cast<size_t>(kWriters));
  for (const auto& [to, count] : lines_per_writer) EXPECT_EQ(count, kMessagesEach) << to;
}

// ---------------------------------------------------------------------------
// Results for messages and server texts that cannot be sent.

using SmsCallResult = SmsTest;

TEST_F(SmsCallResult, UnsendableInputsWriteNothing) {
  TempFolder temp;
  AllowOutboxDirs({temp.path()});
  // Listed so that the row with no number gets past the list of gateways and its result comes from
  // the message alone.
  AllowGateways({"http://127.0.0.1:1/cgi-bin/sendsms"});
  const std::string outbox = "file:" + temp.path();
  struct Case {
    std::string server;
    const char* message;
    int32_t result;
  };
  // A message needs both a number and a comma. A line break in the server text makes it no
  // transport at all, even when the part before it names a listed folder.
  const Case cases[] = {
      {outbox, ",text without number", kNothingToSend},
      {outbox, "13800000001", kNothingToSend},
      {outbox, "", kNothingToSend},
      {outbox, nullptr, kNothingToSend},
      {"", "138,text", kNoTransport},
      {"   ", "138,text", kNoTransport},
      {"file:", "138,text", kNoTransport},
      {"ftp://127.0.0.1/sendsms", "138,text", kNoTransport},
      {"mailto:ops@example.com", "138,text", kNoTransport},
      {"http://bad host/cgi-bin/sendsms", "138,text", kNotAllowed},
      {"http://127.0.0.1:1/cgi-bin/sendsms", ",no number", kNothingToSend},
      {"http://127.0.0.1:1/x\r\nX-Injected: 1", "138,text", kNoTransport},
      {outbox + "\n", "138,text", kNoTransport},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(library_.Send(c.server, c.message), c.result)
        << "server [" << c.server << "] message [" << (c.message ? c.message : "(null)") << "]";
  }
  // Sent through Call, because Send takes a std::string, which cannot hold null.
  EXPECT_EQ(library_.Call(nullptr, "138,text"), kNoTransport);
  EXPECT_FALSE(std::filesystem::exists(temp.path() + "/sms.jsonl"));
}

TEST_F(SmsCallResult, UnusableOutboxIsATransportFailure) {
  TempFolder temp;
  const std::string box = temp.path() + "/box";
  std::filesystem::create_directory(box);
  // Both folders are listed, so the failures below come from the file system and not from the
  // list.
  AllowOutboxDirs({box, temp.path() + "/missing"});
  // A plain file stands where a folder is needed, once as the outbox itself and once as the parent
  // of one.
  const std::string blocker = box + "/a-file";
  std::ofstream(blocker) << "not a folder";
  EXPECT_EQ(library_.Send("file:" + blocker, "138,text"), kTransportFailure);
  EXPECT_EQ(library_.Send("file:" + blocker + "/below", "138,text"), kTransportFailure);
  // A listed folder is never made.
  EXPECT_EQ(library_.Send("file:" + temp.path() + "/missing", "138,text"), kTransportFailure);
  EXPECT_FALSE(std::filesystem::exists(temp.path() + "/missing"));
}

// The first argument may be rewritten, never beyond its own length: each
// server text sits in a heap buffer of exactly its size (ASan sees overruns).
TEST_F(SmsCallResult, ServerBufferIsLeftAsItCame) {
  FakeSendsms gateway;
  TempFolder temp;
  AllowGateways({gateway.Url()});
  AllowOutboxDirs({temp.path()});
  // Two texts reach the gateway, two reach the outbox and three have no usable transport; the
  // buffer has to survive every path.
  const std::string servers[] = {
      gateway.Url(), "  " + gateway.Url() + "  ", "file:" + temp.path(), " file:" + temp.path(),
      "ftp://x", "", "h",
  };
  for (const std::string& server : servers) {
    auto buffer = std::make_unique<char[]>(server.size() + 1);
    std::memcpy(buffer.get(), server.c_str(), server.size() + 1);
    // The result is ignored on purpose, since it differs by row; only the buffer and the totals
    // below matter.
    library_.Call(buffer.get(), "13800000001,text");
    EXPECT_EQ(std::string(buffer.get()), server);
  }
  // Blanks around the request's server text do not hide the transport.
  EXPECT_EQ(gateway.Requests(), 2u);
  EXPECT_EQ(Lines(ReadWholeFile(temp.path() + "/sms.jsonl")).size(), 2u);
}

// ---------------------------------------------------------------------------
// Only the gateways and outbox folders of the settings are used.

using SmsAllowList = SmsTest;

// Each server text is tried twice: whatever is refused is told once.
TEST_F(SmsAllowList, SendsOnlyToAListedGateway) {
  FakeSendsms listed;
  FakeSendsms unlisted;
  // The part before the port is 17 characters long. With a five-digit port "/cgi-bin" stands at
  // 22, and 22 - 17 leaves the five digits.
  const std::string port = listed.Url().substr(std::string("http://127.0.0.1:").size(),
                                               listed.Url().find("/cgi-bin") - 17);
  // The upper-case host checks that host names compare without regard to case, and the entry
  // without a port is there for the port 80 check below.
  AllowGateways({listed.Url(), "http://LOCALHOST:" + port + "/cgi-bin/sendsms",
                 "http://127.0.0.1/cgi-bin/sendsms"});
  struct Case {
    std::string server;
    int32_t result;
  };
  const std::string at = "127.0.0.1:" + port;
  // Scheme and host may differ in case and dot steps are resolved before comparing. The path
  // itself must match exactly: a slash at the end, other letter case or an added "%20" makes it
  // another address.
  const Case cases[] = {
      {listed.Url(), kSent},
      {"HTTP://" + at + "/cgi-bin/sendsms", kSent},
      {"http://" + at + "/cgi-bin/./x/../sendsms", kSent},
      {"http://localhost:" + port + "/cgi-bin/sendsms", kSent},
      {"http://" + at + "/cgi-bin/sendsms?username=other", kNotAllowed},
      {"http://" + at + "/cgi-bin/sendsms?", kNotAllowed},
      {"http://" + at + "/cgi-bin/sendsms#part", kNotAllowed},
      {"http://someone:secret-in-url@" + at + "/cgi-bin/sendsms", kNotAllowed},
      {"http://" + at + "/cgi-bin/sendsms/", kNotAllowed},
      {"http://" + at + "/CGI-BIN/sendsms", kNotAllowed},
      {"http://" + at + "/cgi-bin/sendsms%20", kNotAllowed},
      {"https://" + at + "/cgi-bin/sendsms", kNotAllowed},
      {unlisted.Url(), kNotAllowed},
  };
  CapturedStderr stderr_text;
  for (const Case& c : cases) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(library_.Send(c.server, "13800000001,text"), c.result) << c.server;
    }
  }
  // The default port is written out before the comparison.
  EXPECT_NE(library_.Send("http://127.0.0.1:80/cgi-bin/sendsms", "138,text"), kNotAllowed);
  std::string told = stderr_text.Text();

  // Four rows are sent, each twice.
  EXPECT_EQ(listed.Requests(), 8u);
  EXPECT_EQ(unlisted.Requests(), 0u) << "the credentials never leave for an unlisted gateway";
  // Five rows miss the list and are each told once despite two attempts. The four with a user
  // name, query or fragment share one message, told once for all of them.
  EXPECT_EQ(Count(told, "not in [sms] gateways"), 5u) << told;
  EXPECT_EQ(Count(told, "may carry no user name, query or fragment"), 1u) << told;
  EXPECT_EQ(Count(told, unlisted.Url()), 1u) << told;
  EXPECT_EQ(told.find("secret-in-url"), std::string::npos) << told;
  EXPECT_EQ(told.find("username=other"), std::string::npos) << told;
  EXPECT_EQ(told.find(kPassword), std::string::npos) << told;
}

TEST_F(SmsAllowList, WritesOnlyAtOrBelowAListedFolder) {
  TempFolder temp;
  const std::string listed = temp.path() + "/listed";
  const std::string outside = temp.path() + "/outside";
  std::filesystem::create_directories(listed + "/inner");
  std::filesystem::create_directories(outside);
  // Two links sit below the listed folder, one leading out of it and one back inside; both are
  // refused, so where a link leads does not matter.
  std::filesystem::create_directory_symlink(outside, listed + "/link-out");
  std::filesystem::create_directory_symlink(listed + "/inner", listed + "/link-in");
  // The listed entry is itself a link, which is accepted: only links below the listed folder are
  // refused.
  std::filesystem::create_directory_symlink(listed, temp.path() + "/alias");
  std::filesystem::create_directories(listed + "/file-link");
  // The target does not exist. Opening the outbox through this link would create it, and the check
  // that the outside folder is empty would show that.
  std::filesystem::create_symlink(outside + "/sms.jsonl", listed + "/file-link/sms.jsonl");
  AllowOutboxDirs({temp.path() + "/alias", temp.path() + "/elsewhere"});
  struct Case {
    std::string folder;
    int32_t result;
  };
  // "listed-twin" begins with the same letters as the listed folder without being inside it, so a
  // plain comparison of prefixes would let it through.
  const Case cases[] = {
      {listed, kSent},
      {temp.path() + "/alias/sub", kSent},
      {listed + "/new/deeper", kSent},
      {temp.path() + "/alias/./inner/", kSent},
      {listed + "/../outside", kNotAllowed},
      {listed + "/new/../../outside", kNotAllowed},
      {outside, kNotAllowed},
      {listed + "/link-out", kNotAllowed},
      {listed + "/link-out/below", kNotAllowed},
      {listed + "/link-in", kNotAllowed},
      {listed + "/file-link", kNotAllowed},
      {temp.path() + "/listed-twin", kNotAllowed},
      {temp.path(), kNotAllowed},
  };
  CapturedStderr stderr_text;
  for (const Case& c : cases) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(library_.Send("file:" + c.folder, "13800000001,text"), c.result) << c.folder;
    }
  }
  std::string told = stderr_text.Text();

  for (const Case& c : cases) {
    if (c.result == kSent) {
      // Each accepted row has a file of its own, so two attempts give exactly two lines. A write
      // through "link-in" would add to the file of the "inner" row.
      EXPECT_EQ(Lines(ReadWholeFile(c.folder + "/sms.jsonl")).size(), 2u) << c.folder;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(outside)) << "nothing is written through a link";
  EXPECT_FALSE(std::filesystem::exists(temp.path() + "/listed-twin"));
  EXPECT_FALSE(std::filesystem::exists(outside + "/below"));
  EXPECT_FALSE(std::filesystem::exists(temp.path() + "/sms.jsonl"));
  // Nine rows are refused, and the second attempt on each stays quiet.
  EXPECT_EQ(Count(told, "SMS outbox refused"), 9u) << told;
  EXPECT_EQ(Count(told, "file-link/sms.jsonl") + Count(told, "sms.jsonl is a symbolic link"), 1u)
      << told;
}

// Below a listed folder a request may make at most 8 folders, on a path that
// stays under PATH_MAX; a deeper or longer one is refused before anything is
// made, even with nothing to send.
TEST_F(SmsAllowList, FoldersBelowAListedOneAreBounded) {
  TempFolder temp;
  const std::string listed = temp.path() + "/listed";
  // A listed folder whose own path leaves little room below it.
  std::string roomy = temp.path() + "/long";
  while (roomy.size() < PATH_MAX - 600) roomy += "/" + std::string(200, 'l');
  std::filesystem::create_directories(listed);
  std::filesystem::create_directories(roomy);
  AllowOutboxDirs({listed, roomy});
  auto steps = [](int count) {
    std::string path;
    for (int i = 0; i < count; ++i) path += "/d";
    return path;
  };
  // The loop above stops between 600 and 401 bytes short of PATH_MAX or slightly beyond that
  // range's lower end, while three such names need 753 with their slashes. The row with two
  // shorter steps needs only 103, plus the file name.
  const std::string name(250, 'n');
  struct Case {
    const char* what;
    std::string folder;
    int32_t result;
  };
  // Empty and "." steps do not count towards the limit, so the second row still makes 8 folders.
  const Case cases[] = {
      {"8 steps", listed + steps(8), kSent},
      {"8 steps with empty and . steps", listed + "//./d/d/d/d/d/d/d/d/.", kSent},
      {"9 steps", listed + steps(9), kNotAllowed},
      {"100,000 steps", listed + steps(100000), kNotAllowed},
      {"2 long steps within PATH_MAX", roomy + "/" + name.substr(0, 100) + "/n", kSent},
      {"3 long steps past PATH_MAX", roomy + "/" + name + "/" + name + "/" + name, kNotAllowed},
  };
  CapturedStderr stderr_text;
  for (const Case& c : cases) {
    EXPECT_EQ(library_.Send("file:" + c.folder, "13800000001,text"), c.result) << c.what;
    // The same folder without a sendable message: a refusal has to come from the folder check,
    // which therefore runs before the message is judged.
    EXPECT_EQ(library_.Send("file:" + c.folder, "no number"),
              c.result == kSent ? kNothingToSend : kNotAllowed)
        << c.what;
  }
  const std::string told = stderr_text.Text();
  // Checks that the refusal came before any work: a library that made folders one by one until the
  // limit would pass the result check but leave traces.
  EXPECT_FALSE(std::filesystem::exists(listed + steps(9))) << "the 8 allowed steps exist, no ninth";
  EXPECT_TRUE(std::filesystem::exists(listed + steps(8) + "/sms.jsonl"));
  EXPECT_FALSE(std::filesystem::exists(roomy + "/" + name)) << "nothing made for the long path";
  // Two rows break this limit. Only the start of the text is shown on failure, because a refused
  // path can be 200,000 characters long.
  EXPECT_GE(Count(told, "more than 8 folders below"), 2u) << told.substr(0, 2000);
  EXPECT_GE(Count(told, "PATH_MAX"), 1u) << told.substr(0, 2000);
}

TEST_F(SmsAllowList, FolderWithNothingToSendIsStillChecked) {
  TempFolder temp;
  AllowOutboxDirs({temp.path() + "/listed"});
  // The listed folder does not exist, which does not matter while there is nothing to write.
  EXPECT_EQ(library_.Send("file:" + temp.path() + "/listed", "no comma"), kNothingToSend);
  EXPECT_EQ(library_.Send("file:" + temp.path(), "no comma"), kNotAllowed);
  EXPECT_EQ(library_.Send("file:" + temp.path() + "/listed/../x", ",text"), kNotAllowed);
}

// ---------------------------------------------------------------------------
// The settings the loader hands over.

using SmsConfigure = SmsTest;

TEST_F(SmsConfigure, TakesKnownKeysWithUsableValues) {
  struct Case {
    const char* name;
    const char* value;
    int32_t result;
  };
  // The rows for timeout_s stand on both sides of its ends, 1 and 3600. Key names are
  // case-sensitive. One unusable entry refuses a whole list, as the blank line between two good
  // folders shows.
  const Case cases[] = {
      {"username", "someone", 1},   {"password", "", 1},        {"timeout_s", "1", 1},
      {"timeout_s", "3600", 1},     {"timeout_s", "0", 0},      {"timeout_s", "-5", 0},
      {"timeout_s", "10s", 0},      {"timeout_s", "", 0},       {"timeout_s", "3601", 0},
      {"charset", "GBK", 1},        {"charset", "bogus-cp", 0}, {"charset", "UTF-8//IGNORE", 0},
      {"from", "10086", 0},         {"sender", "10086", 1},     {"sender", "", 1},
      {"USERNAME", "someone", 0},   {nullptr, "x", 0},          {"username", nullptr, 0},
      {"gateways", "", 1},
      {"gateways", "http://127.0.0.1:13013/cgi-bin/sendsms\nhttps://sms.example.org/send", 1},
      {"gateways", "http://127.0.0.1:13013/cgi-bin/sendsms?user=x", 0},
      {"gateways", "http://user:pw@127.0.0.1:13013/cgi-bin/sendsms", 0},
      {"gateways", "ftp://127.0.0.1/sendsms", 0},
      {"gateways", "127.0.0.1:13013/cgi-bin/sendsms", 0},
      {"outbox_dirs", "", 1},       {"outbox_dirs", "/var/spool/sms\nrelative/outbox", 1},
      {"outbox_dirs", "/var/spool/../sms", 0},
      {"outbox_dirs", "/var/spool/sms\n\n/srv", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(library_.Configure(c.name, c.value), c.result)
        << (c.name ? c.name : "(null)") << " = " << (c.value ? c.value : "(null)");
  }
}

// ---------------------------------------------------------------------------
// The Kannel transport, against the loopback server.

struct AnswerCase {
  int status;
  std::string body;
  int32_t result;
};

// The TEST_F tests below share this fixture with the parameterised one. They must not call
// GetParam, which has a value only inside TEST_P.
class SmsGatewayAnswer : public SmsTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SmsGatewayAnswer, MapsToResult) {
  FakeSendsms gateway({GetParam().status, GetParam().body, ""});
  AllowGateways({gateway.Url()});
  EXPECT_EQ(library_.Send(gateway.Url(), "13800000001,text"), GetParam().result);
  // Exactly one request, so a server error is not answered with a second try, which could deliver
  // a message twice.
  EXPECT_EQ(gateway.Requests(), 1u);
}

// Success needs both a fitting status and a body whose text starts like "0:" or "3:", after any
// leading line break. The rows 599 and 600 mark the upper end of the server errors: the first is a
// transport failure, the second a refusal.
INSTANTIATE_TEST_SUITE_P(
    SmsKannelAnswers, SmsGatewayAnswer,
    ::testing::Values(AnswerCase{202, "0: Accepted for delivery", kSent},
                      AnswerCase{200, "3: Queued for later delivery", kSent},
                      AnswerCase{202, "\r\n0: Accepted for delivery\n", kSent},
                      AnswerCase{202, "Unexpected answer", kRefused},
                      AnswerCase{200, "", kRefused},
                      AnswerCase{403, "Authorization failed for sendsms", kRefused},
                      AnswerCase{400, "Sender missing and no global set, rejected", kRefused},
                      // A server error is the gateway's state, not its word on the
                      // message: a transport failure, whatever the body says.
                      AnswerCase{503, "0: Accepted for delivery", kTransportFailure},
                      AnswerCase{500, "", kTransportFailure},
                      AnswerCase{599, "Sending failed.", kTransportFailure},
                      AnswerCase{600, "0: Accepted for delivery", kRefused}));

// The sender goes as "from"; why a message was not sent is told once per
// distinct reason and run, without the credentials.
TEST_F(SmsGatewayAnswer, ReasonIsToldOncePerRun) {
  // The answer itself contains the password, so the reason can be shown only after it has been
  // masked.
  FakeSendsms gateway(
      {400, std::string("Sender missing and no global set, rejected; password=") + kPassword, ""});
  AllowGateways({gateway.Url()});
  CapturedStderr stderr_text;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(library_.Send(gateway.Url(), "138,text"), kRefused);
  // The three equal refusals before this give one message. Ending the run forgets it, so the
  // fourth gives another, which makes the two counted below.
  library_.EndRun();
  EXPECT_EQ(library_.Send(gateway.Url(), "138,text"), kRefused);
  std::string told = stderr_text.Text();

  EXPECT_EQ(Count(told, "Sender missing and no global set"), 2u) << told;
  EXPECT_EQ(Count(told, "HTTP 400"), 2u) << told;
  EXPECT_EQ(told.find(kPassword), std::string::npos) << told;
  EXPECT_EQ(told.find(kUsername), std::string::npos) << told;
}

// A gateway that echoes the query it received hands the password back
// percent-encoded; standard error shows it masked in every form.
TEST_F(SmsGatewayAnswer, EchoedPasswordIsMaskedInEveryForm) {
  // One password needs a single escape, one has characters outside ASCII and ones with a meaning
  // in a query, and one is the same encoded and plain.
  const char* const passwords[] = {"s3cret pass", "p\xC3\xA4ss/w+rd=&?", kPassword};
  for (const char* password : passwords) {
    SCOPED_TRACE(password);
    ASSERT_EQ(library_.Configure("password", password), 1);
    FakeSendsms gateway({403, "", "", true});
    AllowGateways({gateway.Url()});
    CapturedStderr stderr_text;
    EXPECT_EQ(library_.Send(gateway.Url(), "13800000001,text"), kRefused);
    // Ends the run before this round's server goes away, so the next password starts with no
    // reason already told.
    library_.EndRun();
    const std::string told = stderr_text.Text();
    ASSERT_EQ(gateway.RequestLines().size(), 1u);
    const std::string query = gateway.RequestLines()[0];
    // The 9 is the length of "password="; the value runs from there to the next "&". Taking it
    // from the request gives the encoding the library really used.
    const size_t at = query.find("password=") + 9;
    const std::string sent = query.substr(at, query.find('&', at) - at);
    std::string lowered = sent;  // the same with lower-case hexadecimal digits
    // Only the two digits after a "%" change, so "p%C3%A4ss" becomes "p%c3%a4ss" and letters
    // outside the escapes keep their case.
    for (size_t i = 0; i + 2 < lowered.size(); ++i) {
      if (lowered[i] != '%') continue;
      lowered[i + 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowered[i + 1])));
      lowered[i + 2] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowered[i + 2])));
    }
    // Without this the search below would prove nothing, since an echo that was not shown at all
    // could not contain the password either.
    EXPECT_NE(told.find("password=***&"), std::string::npos) << "the echo is shown: " << told;
    for (const std::string& form : {std::string(password), sent, lowered}) {
      EXPECT_EQ(told.find(form), std::string::npos) << form << " in " << told;
    }
  }
}

TEST_F(SmsGatewayAnswer, SenderGoesAsFrom) {
  FakeSendsms gateway;
  AllowGateways({gateway.Url()});
  // SetUp left the sender empty, so this request must carry no "from" at all, not an empty one.
  EXPECT_EQ(library_.Send(gateway.Url(), "138,text"), kSent);
  ASSERT_EQ(library_.Configure("sender", "Q7 Alert+1"), 1);
  EXPECT_EQ(library_.Send(gateway.Url(), "138,text"), kSent);

  auto lines = gateway.RequestLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].find("from="), std::string::npos) << lines[0];
  // The blank has to go as "%20" and the plus as "%2B", because a bare "+" in a query is commonly
  // read as a blank.
  EXPECT_NE(lines[1].find("&from=Q7%20Alert%2B1&"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("?username=sms-user&password=Pa55-w0rd-never-shown&"),
            std::string::npos)
      << lines[1];
}

// With a receipt token and receipt_url, a message asks for delivery reports
// to the receiver; the token is the next message's only, and a text that is
// no token is refused.
TEST_F(SmsGatewayAnswer, AMessageWithAReceiptTokenAsksForReports) {
  FakeSendsms gateway;
  AllowGateways({gateway.Url()});
  ASSERT_EQ(library_.Configure("receipt_url", "http://127.0.0.1:8091/sms"), 1);
  // A query, another scheme, a blank and a fragment are each refused, and the address accepted
  // before must stay in force for the first message.
  for (const char* refused : {"http://h/x?q=1", "ftp://h/", "http://h/ x", "http://h/#f"}) {
    EXPECT_EQ(library_.Configure("receipt_url", refused), 0) << refused;
  }
  ASSERT_EQ(library_.SetReceiptToken("abc234"), 1);
  EXPECT_EQ(library_.Send(gateway.Url(), "138,text"), kSent);
  EXPECT_EQ(library_.Send(gateway.Url(), "138,text"), kSent);
  // After these refusals no token may be waiting, so the third message asks for no report.
  for (const std::string& refused : std::vector<std::string>{"ABC", "abc&d=1", "abc%", std::string(513, 'a')}) {
    EXPECT_EQ(library_.SetReceiptToken(refused.c_str()), 0) << refused;
  }
  EXPECT_EQ(library_.Send(gateway.Url(), "138,text"), kSent);
  // A token alone is not enough: without an address the fourth message asks for no report. SetUp
  // does not set this key, so emptying it here also clears it for later tests.
  ASSERT_EQ(library_.Configure("receipt_url", ""), 1);
  ASSERT_EQ(library_.SetReceiptToken("abc234"), 1);
  EXPECT_EQ(library_.Send(gateway.Url(), "138,text"), kSent);

  auto lines = gateway.RequestLines();
  ASSERT_EQ(lines.size(), 4u);
  // Once decoded, the address ends in "?t=abc234&d=%d&a=%A". Its percent signs travel as "%25" so
  // that they reach the gateway as literal characters. The blank at the end shows that this is the
  // last parameter.
  EXPECT_NE(lines[0].find("&dlr-mask=23&dlr-url=http%3A%2F%2F127.0.0.1%3A8091%2Fsms%3Ft%3Dabc234"
                          "%26d%3D%25d%26a%3D%25A "),
            std::string::npos)
      << lines[0];
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].find("dlr-"), std::string::npos) << lines[i];
}

// A caller hands UTF-8 over unchecked; the gateway, told charset=UTF-8,
// gets "?" for each byte that is not valid, valid characters as they are.
TEST_F(SmsGatewayAnswer, InvalidUtf8GoesAsQuestionMarks) {
  FakeSendsms gateway;
  AllowGateways({gateway.Url()});
  // The literal is split because "\xFF8" would be read as one long hexadecimal escape. The number
  // has a bad byte too, so "to" must be cleaned like the text.
  EXPECT_EQ(library_.Send(gateway.Url(), "13\xFF" "8,\xFFok\xC3 \xC3\xA9"), kSent);
  auto lines = gateway.RequestLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("&to=13%3F8&text=%3Fok%3F%20%C3%A9&charset=UTF-8&"), std::string::npos)
      << lines[0];
}

using SmsGatewayConnection = SmsTest;

TEST_F(SmsGatewayConnection, RedirectIsNotFollowed) {
  FakeSendsms elsewhere;
  FakeSendsms gateway({302, "", "Location: " + elsewhere.Url() + "\r\n"});
  // The target of the redirect is listed as well, so its zero requests show that the redirect was
  // not followed, not that the list stopped it.
  AllowGateways({gateway.Url(), elsewhere.Url()});
  EXPECT_EQ(library_.Send(gateway.Url(), "13800000001,text"), kRefused);
  EXPECT_EQ(elsewhere.Requests(), 0u);
}

TEST_F(SmsGatewayConnection, KeepsOneConnectionPerGateway) {
  FakeSendsms first;
  FakeSendsms second;
  AllowGateways({first.Url(), second.Url()});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(library_.Send(first.Url(), "138,text"), kSent);
  EXPECT_EQ(first.Requests(), 3u);
  // Three requests over one connection mean it was kept open between the calls.
  EXPECT_EQ(first.Connections(), 1);

  EXPECT_EQ(library_.Send(second.Url(), "138,text"), kSent);
  // Going back to the first gateway after using the second must still work; whether that takes a
  // new connection is left open here.
  EXPECT_EQ(library_.Send(first.Url(), "138,text"), kSent);
  EXPECT_EQ(second.Requests(), 1u);
  EXPECT_EQ(first.Requests(), 4u);
}

TEST_F(SmsGatewayConnection, IgnoresProxyOfTheEnvironment) {
  FakeSendsms gateway;
  AllowGateways({gateway.Url()});
  const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"};
  // An empty optional records that the variable was not set, which is different from being set to
  // an empty text and is undone differently below.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : names) {
    const char* old = std::getenv(name);
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, "http://127.0.0.1:1", 1);
  }
  // This variable could exempt the loopback address, and the test would then pass even if the
  // library obeyed the proxy settings.
  unsetenv("no_proxy");

  // The result is only judged after the saved variables are back.
  int32_t result = library_.Send(gateway.Url(), "138,text");

  for (const auto& [name, old] : saved) {
    if (old) setenv(name.c_str(), old->c_str(), 1);
    else unsetenv(name.c_str());
  }
  EXPECT_EQ(result, kSent);
  EXPECT_EQ(gateway.Requests(), 1u);
}

// A gateway that takes the connection and never answers.
TEST_F(SmsGatewayConnection, SilentGatewayTimesOut) {
  int port = 0;
  // The kernel completes connections to a listening socket even if nobody accepts them, so the
  // library connects and sends and then waits for an answer in vain.
  const int listener = ListenOnLoopback(4, port);
  ASSERT_GE(listener, 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/cgi-bin/sendsms";
  AllowGateways({url});

  ASSERT_EQ(library_.Configure("timeout_s", "1"), 1);
  CapturedStderr stderr_text;
  EXPECT_EQ(library_.Send(url, "138,text"), kTransportFailure);
  // The second failure has the same reason as the first, so it must return the same result but add
  // no message.
  EXPECT_EQ(library_.Send(url, "138,text"), kTransportFailure);
  close(listener);
  std::string told = stderr_text.Text();
  EXPECT_EQ(Count(told, "Timeout was reached"), 1u) << told;
  EXPECT_NE(told.find(url), std::string::npos) << told;
  EXPECT_EQ(told.find(kPassword), std::string::npos) << told;
}

// ---------------------------------------------------------------------------
// The Kannel transport, against a real Kannel with a fake SMS centre.

class SmsKannel : public SmsTest {
 protected:
  void SetUp() override {
    // Skipping leaves this method at once, so on a machine without Kannel nothing is started or
    // configured.
    if (!test::KannelHarness::IsInstalled()) GTEST_SKIP() << "Kannel is not installed";
    SmsTest::SetUp();
    ASSERT_TRUE(kannel_.Start());
    AllowGateways({kannel_.SendsmsUrl()});
    // These replace the credentials set by SmsTest::SetUp, so they have to come after it.
    ASSERT_EQ(library_.Configure("username", kannel_.username().c_str()), 1);
    ASSERT_EQ(library_.Configure("password", kannel_.password().c_str()), 1);
  }

  static constexpr auto kDeliveryBound = std::chrono::seconds(60);
  test::KannelHarness kannel_;
};

TEST_F(SmsKannel, MessagesReachTheCentreIntact) {
  struct Case {
    const char* charset;
    const char* number;
    const char* text;  // in charset
    const char* received;
  };
  // The first text is full of characters with a meaning in a query, such as "&", "=", "+", "%" and
  // "#". If one went unencoded, the text would arrive cut or changed.
  const Case cases[] = {
      {"UTF-8", "13800000001", "Card[C-1];Asset[A&B=1+2%];Name[50% off, #3]",
       "Card[C-1];Asset[A&B=1+2%];Name[50% off, #3]"},
      {"UTF-8", "13800000002", "卡片编号[C-2];资产名称[打印机,激光]期间[会计期间:12]请处理",
       "卡片编号[C-2];资产名称[打印机,激光]期间[会计期间:12]请处理"},
      {"GBK", "13800000003", "\xD6\xD0\xCE\xC4\xD7\xCA\xB2\xFA+1", "中文资产+1"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(library_.Configure("charset", c.charset), 1);
    EXPECT_EQ(library_.Send(kannel_.SendsmsUrl(), std::string(c.number) + "," + c.text), kSent)
        << c.number;
  }

  auto received = kannel_.WaitForReceived(std::size(cases), kDeliveryBound);
  ASSERT_EQ(received.size(), std::size(cases));
  for (const Case& c : cases) {
    // Messages are matched by number because the order of arrival is not relied on.
    auto found = std::find_if(received.begin(), received.end(),
                              [&c](const test::ReceivedSms& sms) { return sms.to == c.number; });
    ASSERT_NE(found, received.end()) << c.number;
    EXPECT_EQ(found->text, c.received) << c.number;
  }
}

// Kannel splits a long text into concatenated parts, which arrive together as
// the whole text.
TEST_F(SmsKannel, LongTextsArriveWholeInConcatenatedParts) {
  std::string english;
  while (english.size() < 300) english += "Asset name[Desk " + std::to_string(english.size()) + "]; ";
  // Cut to exactly 300 characters, beyond the 160 that fit in one message. The running length in
  // each piece makes the pieces differ, so parts joined in the wrong order would show.
  english.resize(300);
  std::string chinese;
  // These characters need the 16-bit alphabet, which allows 70 to a message, so 150 must be split
  // as well.
  for (int i = 0; i < 150; ++i) chinese += i % 10 == 0 ? "[" : "资";
  ASSERT_EQ(library_.Configure("sender", "10010"), 1);
  EXPECT_EQ(library_.Send(kannel_.SendsmsUrl(), "13800000001," + english), kSent);
  EXPECT_EQ(library_.Send(kannel_.SendsmsUrl(), "13800000002," + chinese), kSent);

  auto received = kannel_.WaitForReceived(2, kDeliveryBound);
  ASSERT_EQ(received.size(), 2u);
  for (const test::ReceivedSms& sms : received) {
    const bool zh = sms.to == "13800000002";
    SCOPED_TRACE(sms.to);
    EXPECT_EQ(sms.text, zh ? chinese : english);
    EXPECT_GE(sms.parts, 2u);
    EXPECT_EQ(sms.from, "10010");
  }
}

TEST_F(SmsKannel, WrongPasswordIsRefused) {
  ASSERT_EQ(library_.Configure("password", "not-the-password"), 1);
  EXPECT_EQ(library_.Send(kannel_.SendsmsUrl(), "13800000001,refused"), kRefused);

  // The same library and gateway accept the next message once the password is right, so the
  // refusal came from the password alone and did not outlast it.
  ASSERT_EQ(library_.Configure("password", kannel_.password().c_str()), 1);
  EXPECT_EQ(library_.Send(kannel_.SendsmsUrl(), "13800000002,accepted"), kSent);
  auto received = kannel_.WaitForReceived(1, kDeliveryBound);
  // Only the accepted message may be there.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].to, "13800000002");
}

// The bound is generous: the first message must not time out on a busy
// machine, and the stopped gateway refuses the connection at once.
TEST_F(SmsKannel, StoppedGatewayIsATransportFailure) {
  ASSERT_EQ(library_.Configure("timeout_s", "30"), 1);
  // This success shows that the gateway worked and leaves the library having used it, so the
  // failure below is due to the stop.
  EXPECT_EQ(library_.Send(kannel_.SendsmsUrl(), "13800000001,before"), kSent);
  kannel_.Stop();
  EXPECT_EQ(library_.Send(kannel_.SendsmsUrl(), "13800000001,after"), kTransportFailure);
}

}  // namespace
}  // namespace q7
