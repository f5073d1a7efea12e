#include "harness/kannel_harness.h"

#include "harness/loopback_ports.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>

namespace q7::test {
namespace {

using Clock = std::chrono::steady_clock;

const char kBearerbox[] = "/usr/sbin/bearerbox";
const char kSmsbox[] = "/usr/sbin/smsbox";
const char kFakeSmsc[] = "/usr/lib/kannel/test/fakesmsc";
constexpr auto kStartBound = std::chrono::seconds(30);
constexpr auto kStopBound = std::chrono::seconds(10);
constexpr auto kPollPause = std::chrono::milliseconds(100);
// Kannel's own logs and what each program wrote to its output.
const char* const kLogs[] = {"bearerbox.log", "bearerbox.out", "smsbox.log", "smsbox.out",
                             "fakesmsc.out"};

std::string MakeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "q7kannel-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

std::string RandomWord(const char* prefix) {
  std::random_device source;
  return prefix + std::to_string(source()) + std::to_string(source());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// fakesmsc prints binary payloads URL-encoded: "+" for a blank, "%XX" for a
// byte, other bytes as they are.
std::string PercentDecode(const std::string& printed) {
  std::string bytes;
  for (size_t i = 0; i < printed.size(); ++i) {
    if (printed[i] == '+') {
      bytes += ' ';
    } else if (printed[i] == '%' && i + 2 < printed.size() && HexValue(printed[i + 1]) >= 0 &&
               HexValue(printed[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(printed[i + 1]) * 16 + HexValue(printed[i + 2]));
      i += 2;
    } else {
      bytes += printed[i];
    }
  }
  return bytes;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string Utf16BeToUtf8(const std::string& bytes) {
  std::string out;
  auto unit = [&bytes](size_t at) -> char32_t {
    return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
  };
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    char32_t code = unit(at);
    bool high_surrogate = code >= 0xD800 && code < 0xDC00;
    if (high_surrogate && at + 3 < bytes.size()) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
      at += 2;
    }
    AppendUtf8(out, code);
  }
  return out;
}

std::string DecodeText(const std::string& type, const std::string& printed) {
  if (type == "ucs-2") return Utf16BeToUtf8(PercentDecode(printed));
  if (type == "data") return PercentDecode(printed);
  return printed;  // "text" is printed as it is, in UTF-8
}

// One line of fakesmsc's log as it printed it: "... Got message 3: <from to
// type payload>", where a part of a concatenated message reads "udh UDH data
// PAYLOAD".
struct PrintedSms {
  ReceivedSms sms;
  std::string udh;  // bytes; empty for a message in one part
};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool ParseReceivedLine(const std::string& line, PrintedSms& printed) {
  size_t got = line.find("Got message ");
  if (got == std::string::npos) return false;
  size_t open = line.find(": <", got);
  size_t close_at = line.rfind('>');
  if (open == std::string::npos || close_at == std::string::npos || close_at < open) return false;
  std::vector<std::string> words = Words(line.substr(open + 3, close_at - open - 3));
  if (words.size() < 4) return false;
  printed.sms.from = words[0];
  printed.sms.to = words[1];
  if (words[2] == "udh" && words.size() >= 6) {
    printed.udh = PercentDecode(words[3]);
    printed.sms.text = PercentDecode(words[5]);  // joined and decoded with the other parts
    return true;
  }
  // A text payload may hold blanks: it is the rest of the line.
  std::string inside = line.substr(open + 3, close_at - open - 3);
  size_t blank = std::string::npos;
  for (int words_before = 0; words_before < 3; ++words_before) {
    blank = inside.find(' ', blank + 1);
    if (blank == std::string::npos) return false;
  }
  printed.sms.text = DecodeText(words[2], inside.substr(blank + 1));
  return true;
}

// Where a part belongs: the concatenation element of its user data header
// (element 0 with an 8-bit reference, or 8 with a 16-bit one).
struct PartNumber {
  unsigned reference = 0;
  unsigned count = 0;
  unsigned sequence = 0;
};

std::optional<PartNumber> ConcatenationOf(const std::string& udh) {
  auto byte = [&udh](size_t at) { return static_cast<unsigned char>(udh[at]); };
  if (udh.empty() || byte(0) + 1u > udh.size()) return std::nullopt;
  for (size_t at = 1; at + 1 < udh.size();) {
    unsigned element = byte(at);
    size_t length = byte(at + 1);
    size_t data = at + 2;
    if (data + length > udh.size()) return std::nullopt;
    if (element == 0x00 && length == 3) return PartNumber{byte(data), byte(data + 1), byte(data + 2)};
    if (element == 0x08 && length == 4) {
      return PartNumber{byte(data) * 256u + byte(data + 1), byte(data + 2), byte(data + 3)};
    }
    at = data + length;
  }
  return std::nullopt;
}

// Kannel does not tell fakesmsc a part's coding. A UCS-2 payload of this
// system's texts always holds a zero byte (every text has ASCII brackets,
// which UCS-2 writes as 00 5B), and a text payload never does.
std::string JoinedText(const std::string& payload) {
  return payload.find('\0') != std::string::npos ? Utf16BeToUtf8(payload) : payload;
}

// Puts the parts of each concatenated message together, in order of their
// sequence numbers; a message whose parts have not all arrived is left out.
std::vector<ReceivedSms> JoinParts(const std::vector<PrintedSms>& printed) {
  std::vector<ReceivedSms> whole;
  std::map<std::tuple<std::string, std::string, unsigned>, std::map<unsigned, std::string>> pending;
  for (const PrintedSms& line : printed) {
    auto number = line.udh.empty() ? std::nullopt : ConcatenationOf(line.udh);
    if (!number) {
      whole.push_back(line.sms);
      continue;
    }
    auto& parts = pending[{line.sms.from, line.sms.to, number->reference}];
    parts[number->sequence] = line.sms.text;
    if (parts.size() < number->count) continue;
    ReceivedSms joined{line.sms.from, line.sms.to, "", parts.size()};
    std::string payload;
    for (const auto& [sequence, part] : parts) payload += part;
    joined.text = JoinedText(payload);
    whole.push_back(std::move(joined));
    pending.erase({line.sms.from, line.sms.to, number->reference});
  }
  return whole;
}

}  // namespace

KannelHarness::KannelHarness()
    : folder_(MakeFolder()),
      password_(RandomWord("pw-")),
      admin_password_(RandomWord("admin-")) {}

KannelHarness::~KannelHarness() {
  Stop();
  if (folder_.empty()) return;
  if (::testing::Test::HasFailure()) {
    std::cerr << "Kannel logs kept in " << folder_ << "\n";
  } else {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

bool KannelHarness::IsInstalled() {
  return access(kBearerbox, X_OK) == 0 && access(kSmsbox, X_OK) == 0 &&
         access(kFakeSmsc, X_OK) == 0;
}

std::string KannelHarness::ConfigText() const {
  std::ostringstream config;
  config << "group = core\n"
         << "admin-port = " << ports_.admin << "\n"
         << "admin-interface = 127.0.0.1\n"
         << "admin-password = " << admin_password_ << "\n"
         << "admin-allow-ip = 127.0.0.1\n"
         << "smsbox-port = " << ports_.smsbox << "\n"
         << "box-allow-ip = 127.0.0.1\n"
         << "log-file = \"" << folder_ << "/bearerbox.log\"\n"
         << "log-level = 1\n\n"
         // The fake centre takes what a real one takes: 140 octets per SMS,
         // so that a long text arrives in concatenated parts.
         << "group = smsc\n"
         << "smsc = fake\n"
         << "smsc-id = FAKE\n"
         << "port = " << ports_.smsc << "\n"
         << "connect-allow-ip = 127.0.0.1\n\n"
         << "group = smsbox\n"
         << "bearerbox-host = 127.0.0.1\n"
         << "bearerbox-port = " << ports_.smsbox << "\n"
         << "sendsms-port = " << ports_.sendsms << "\n"
         << "sendsms-interface = 127.0.0.1\n"
         << "global-sender = 10086\n"
         << "log-file = \"" << folder_ << "/smsbox.log\"\n"
         << "log-level = 1\n\n"
         << "group = sendsms-user\n"
         << "username = " << username_ << "\n"
         << "password = " << password_ << "\n"
         // Without these two Kannel cuts a long text to one SMS (max-messages
         // is 1 by default) or sends its parts unnumbered (no concatenation).
         << "max-messages = 10\n"
         << "concatenation = true\n";
  return config.str();
}

::testing::AssertionResult KannelHarness::Launch(Program& program) {
  std::string log = folder_ + "/" + program.name + ".out";
  std::vector<char*> args;
  for (std::string& arg : program.argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return ::testing::AssertionFailure() << "cannot fork for " << program.name;
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    setpgid(0, 0);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int none = open("/dev/null", O_RDONLY);
    if (out < 0 || none < 0 || dup2(none, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 ||
        chdir(folder_.c_str()) != 0) {
      _exit(126);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  setpgid(pid, pid);
  program.pid = pid;
  return ::testing::AssertionSuccess();
}

KannelHarness::Program* KannelHarness::ExitedProgram() {
  for (Program& program : programs_) {
    int status = 0;
    if (program.pid > 0 && waitpid(program.pid, &status, WNOHANG) == program.pid) {
      program.pid = -1;
      return &program;
    }
  }
  return nullptr;
}

void KannelHarness::MarkLogs() {
  for (const char* log : kLogs) log_marks_[log] = LogMark(folder_ + "/" + log);
}

std::string KannelHarness::SinceStart(const std::string& log) const { return log_marks_.at(log).SinceMark(); }

std::string KannelHarness::MissingEvidence() const {
  const std::string smsbox_connected =
      "Connected to bearerbox at 127.0.0.1 port " + std::to_string(ports_.smsbox) + ".";
  if (SinceStart("smsbox.log").find(smsbox_connected) == std::string::npos) {
    return "smsbox has not connected to bearerbox";
  }
  const std::string bearerbox_log = SinceStart("bearerbox.log");
  if (bearerbox_log.find("Client connected from <127.0.0.1>") == std::string::npos) {
    return "bearerbox has not taken smsbox's connection";
  }
  if (bearerbox_log.find("Fakesmsc client connected") == std::string::npos) {
    return "the fake SMS centre has not connected to bearerbox";
  }
  if (!LoopbackPortAnswers(ports_.sendsms)) return "smsbox's sendsms port does not answer";
  return "";
}

std::string KannelHarness::KeptLogs() const {
  std::string kept;
  for (const char* log : kLogs) kept += log_marks_.at(log).Tail();
  return kept;
}

::testing::AssertionResult KannelHarness::StartFailed(const std::string& what) {
  // The logs are read before Stop, which makes the programs log their end.
  std::string logs = KeptLogs();
  Stop();
  return ::testing::AssertionFailure() << what << " (smsbox or fakesmsc started again " << relaunches_
                                       << " times); logs kept in " << folder_ << "\n"
                                       << logs;
}

// smsbox gives up at once ("Couldn't connect to the bearerbox") when
// bearerbox is not listening yet, so it is started only once bearerbox's box
// port listens. The port is looked up in the socket table: bearerbox would
// take a probe's connection for a box of its own.
::testing::AssertionResult KannelHarness::AwaitBoxPort(Deadline deadline) {
  while (Clock::now() < deadline) {
    if (ExitedProgram() != nullptr) return StartFailed("bearerbox exited at start");
    if (PortListens(ports_.smsbox)) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(kPollPause);
  }
  return StartFailed("bearerbox's box port did not listen in time");
}

// smsbox and fakesmsc can still give up (bearerbox's SMS centre port opens
// on its own, and a slow machine may let a connection time out); either is
// started again until this start's evidence is there.
::testing::AssertionResult KannelHarness::WaitUntilReady(Deadline deadline) {
  std::string missing = "nothing checked yet";
  while (Clock::now() < deadline) {
    while (Program* exited = ExitedProgram()) {
      if (exited->name == "bearerbox") return StartFailed("bearerbox exited at start");
      auto relaunched = Launch(*exited);
      if (!relaunched) return StartFailed(relaunched.message());
      ++relaunches_;
    }
    missing = MissingEvidence();
    if (missing.empty()) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(kPollPause);
  }
  return StartFailed("Kannel did not come up in time: " + missing);
}

::testing::AssertionResult KannelHarness::Start() {
  if (folder_.empty()) return ::testing::AssertionFailure() << "no temporary folder";
  gone_sendsms_.Release();
  const Deadline deadline = Clock::now() + kStartBound;
  std::vector<int> ports = FreeLoopbackPorts(4);
  ports_ = {ports[0], ports[1], ports[2], ports[3]};
  for (int port : ports) {
    if (port == 0) return ::testing::AssertionFailure() << "no free loopback port";
  }
  const std::string config = folder_ + "/kannel.conf";
  std::ofstream(config) << ConfigText();
  MarkLogs();
  relaunches_ = 0;
  // fakesmsc must be given one message to generate; -m 0 sends none of it.
  programs_ = {
      {"bearerbox", {kBearerbox, "-v", "1", config}},
      {"smsbox", {kSmsbox, "-v", "1", config}},
      {"fakesmsc",
       {kFakeSmsc, "-H", "127.0.0.1", "-r", std::to_string(ports_.smsc), "-m", "0",
        "0 0 text unused"}},
  };
  auto launched = Launch(programs_[0]);
  if (!launched) return StartFailed(launched.message());
  auto listening = AwaitBoxPort(deadline);
  if (!listening) return listening;
  for (size_t boxes = 1; boxes < programs_.size(); ++boxes) {
    launched = Launch(programs_[boxes]);
    if (!launched) return StartFailed(launched.message());
  }
  return WaitUntilReady(deadline);
}

void KannelHarness::Stop() {
  for (const Program& program : programs_) {
    if (program.pid > 0) kill(-program.pid, SIGTERM);
  }
  auto running = [this] {
    return std::any_of(programs_.begin(), programs_.end(),
                       [](const Program& program) { return program.pid > 0; });
  };
  for (auto deadline = Clock::now() + kStopBound; Clock::now() < deadline && running();) {
    while (ExitedProgram() != nullptr) {
    }
    if (running()) std::this_thread::sleep_for(kPollPause);
  }
  for (Program& program : programs_) {
    if (program.pid <= 0) continue;
    kill(-program.pid, SIGKILL);
    waitpid(program.pid, nullptr, 0);
    program.pid = -1;
  }
  if (!programs_.empty() && ports_.sendsms != 0) gone_sendsms_.Hold(ports_.sendsms);
  programs_.clear();
}

std::string KannelHarness::SendsmsUrl() const {
  return "http://127.0.0.1:" + std::to_string(ports_.sendsms) + "/cgi-bin/sendsms";
}

std::vector<ReceivedSms> KannelHarness::Received() const {
  std::string log = ReadFile(folder_ + "/fakesmsc.out");
  // A line still being written is left for the next look.
  log.erase(log.find_last_of('\n') == std::string::npos ? 0 : log.find_last_of('\n') + 1);
  std::vector<PrintedSms> printed;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    PrintedSms sms;
    if (ParseReceivedLine(line, sms)) printed.push_back(std::move(sms));
  }
  return JoinParts(printed);
}

std::vector<ReceivedSms> KannelHarness::WaitForReceived(size_t count,
                                                        std::chrono::seconds bound) const {
  auto deadline = Clock::now() + bound;
  std::vector<ReceivedSms> received = Received();
  while (received.size() < count && Clock::now() < deadline) {
    std::this_thread::sleep_for(kPollPause);
    received = Received();
  }
  return received;
}

}  // namespace q7::test
