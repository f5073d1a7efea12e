#include "harness/spam_filters.h"

#include "harness/log_mark.h"
#include "harness/loopback_ports.h"
#include "harness/spawn.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

namespace q7::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char kSpamAssassin[] = "/usr/bin/spamassassin";
const char kRspamd[] = "/usr/bin/rspamd";
const char kRspamc[] = "/usr/bin/rspamc";
// rspamd compiles its rules at start; on a slow machine that takes a while.
constexpr auto kStartBound = std::chrono::seconds(120);
constexpr auto kStopBound = std::chrono::seconds(10);
constexpr auto kPollPause = std::chrono::milliseconds(100);
constexpr auto kPingBound = std::chrono::seconds(2);

// A command bounded for one scan, far above what one takes, that only a hang
// reaches.
CommandWords Bounded(CommandWords command) {
  command.insert(command.begin(), {"timeout", "-k", "5", "120"});
  return command;
}

std::string MakeFolder(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsExecutable(const char* path) { return access(path, X_OK) == 0; }

// True when rspamd's scanning worker itself answers "GET /ping" with "pong".
// Its port takes connections as soon as the main process has bound it,
// before the worker has compiled the rules and begun to serve it.
bool WorkerAnswersPing(int port) {
  const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return false;
  const timeval bound{kPingBound.count(), 0};
  setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  std::string answer;
  const std::string ping = "GET /ping HTTP/1.0\r\n\r\n";
  if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(descriptor, ping.data(), ping.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ping.size())) {
    char buffer[512];
    for (ssize_t got; (got = read(descriptor, buffer, sizeof buffer)) > 0;) answer.append(buffer, got);
  }
  close(descriptor);
  return answer.find("pong") != std::string::npos;
}

}  // namespace

bool SpamAssassinIsInstalled() { return IsExecutable(kSpamAssassin); }

std::optional<double> SpamAssassinScore(const std::string& path) {
  const std::string home = MakeFolder("q7spamassassin");
  if (home.empty()) {
    ADD_FAILURE() << "no temporary folder";
    return std::nullopt;
  }
  const std::string out = home + "/scored.eml";
  // HOME keeps the user preferences it writes out of the real home folder.
  const bool ran = SpawnAndWait(Bounded({kSpamAssassin, "-L", "-t"}), {"", path, out, home + "/stderr"},
                                {"HOME=" + home}) == 0;
  const std::string scored = ReadFile(out);
  std::error_code ignored;
  const std::size_t at = scored.find("X-Spam-Status: ");
  const std::size_t score = scored.find("score=", at);
  if (!ran || at == std::string::npos || score == std::string::npos) {
    ADD_FAILURE() << "spamassassin gave no score for " << path << ": " << ReadFile(home + "/stderr");
    fs::remove_all(home, ignored);
    return std::nullopt;
  }
  fs::remove_all(home, ignored);
  return std::strtod(scored.c_str() + score + 6, nullptr);
}

RspamdHarness::RspamdHarness() : folder_(MakeFolder("q7rspamd")) {}

RspamdHarness::~RspamdHarness() {
  Stop();
  if (folder_.empty()) return;
  if (::testing::Test::HasFailure()) {
    std::cerr << "rspamd's config and log are kept in " << folder_ << "\n";
    return;
  }
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

bool RspamdHarness::IsInstalled() { return IsExecutable(kRspamd) && IsExecutable(kRspamc); }

// The shipped rules and modules, one scanning worker on loopback, no
// controller or proxy, and a resolver that reaches nothing. The fuzzy module
// resolves its public servers through the system when it loads, so it is off.
std::string RspamdHarness::ConfigText() const {
  std::ostringstream config;
  config << ".include \"$CONFDIR/common.conf\"\n"
         << "options {\n"
         << "  pidfile = \"$RUNDIR/rspamd.pid\";\n"
         << "  .include \"$CONFDIR/options.inc\"\n"
         << "  dns { nameserver = [\"127.0.0.1:" << dns_port_ << "\"]; timeout = 0.5s; retransmits = 1; }\n"
         << "}\n"
         << "logging { type = \"file\"; filename = \"$LOGDIR/rspamd.log\"; level = \"warning\"; }\n"
         << "worker \"normal\" {\n"
         << "  bind_socket = \"127.0.0.1:" << port_ << "\";\n"
         << "  .include \"$CONFDIR/worker-normal.inc\"\n"
         << "  count = 1;\n"
         << "}\n";
  return config.str();
}

::testing::AssertionResult RspamdHarness::Start() {
  if (folder_.empty()) return ::testing::AssertionFailure() << "no temporary folder";
  const std::vector<int> ports = FreeLoopbackPorts(2);
  port_ = ports[0];
  dns_port_ = ports[1];
  if (port_ == 0 || dns_port_ == 0) return ::testing::AssertionFailure() << "no free loopback port";
  for (const char* sub : {"run", "db", "log", "override.d", "local.d"}) fs::create_directories(folder_ + "/" + sub);
  std::ofstream(folder_ + "/rspamd.conf") << ConfigText();
  std::ofstream(folder_ + "/override.d/fuzzy_check.conf") << "enabled = false;\n";
  std::vector<std::string> argv = {kRspamd, "-f", "-i", "-c", folder_ + "/rspamd.conf",
                                   "--var=LOCAL_CONFDIR=" + folder_, "--var=RUNDIR=" + folder_ + "/run",
                                   "--var=DBDIR=" + folder_ + "/db", "--var=LOGDIR=" + folder_ + "/log"};
  if (geteuid() == 0) {
    // rspamd drops root only to a user it is told; the test's own will do.
    argv.insert(argv.end(), {"-u", "root", "-g", "root"});
  }
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const std::string out = folder_ + "/rspamd.out";
  const std::vector<LogMark> logs = {LogMark(out), LogMark(folder_ + "/log/rspamd.log")};
  pid_t pid = fork();
  if (pid < 0) return ::testing::AssertionFailure() << "cannot fork for rspamd";
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    setpgid(0, 0);
    int log = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int none = open("/dev/null", O_RDONLY);
    if (log < 0 || none < 0 || dup2(none, 0) < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  setpgid(pid, pid);
  pid_ = pid;
  for (auto deadline = Clock::now() + kStartBound; Clock::now() < deadline;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return StartFailed("rspamd exited at start", logs);
    }
    if (WorkerAnswersPing(port_)) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(kPollPause);
  }
  return StartFailed("rspamd's worker did not answer in time", logs);
}

::testing::AssertionResult RspamdHarness::StartFailed(const std::string& what, const std::vector<LogMark>& logs) {
  std::ostringstream kept;
  for (const LogMark& log : logs) kept << log.Tail();
  Stop();
  return ::testing::AssertionFailure() << what << "; logs kept in " << folder_ << "\n" << kept.str();
}

void RspamdHarness::Stop() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGTERM);
  // The exit is awaited without reaping: while rspamd stays a zombie its
  // process group id cannot pass to another program, so the SIGKILL below
  // reaches only workers of this rspamd that outlived it.
  for (auto deadline = Clock::now() + kStopBound; Clock::now() < deadline;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) {
      break;
    }
    std::this_thread::sleep_for(kPollPause);
  }
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::set<std::string> RspamdHarness::Symbols(const std::string& path, const std::string& mail_from) const {
  const std::string out = folder_ + "/answer.json";
  const bool ran = SpawnAndWait(Bounded({kRspamc, "-h", "127.0.0.1:" + std::to_string(port_), "--from",
                                         mail_from, "--json", "symbols"}),
                                {"", path, out, out}) == 0;
  std::set<std::string> symbols;
  try {
    const nlohmann::json answer = nlohmann::json::parse(ReadFile(out));
    for (const auto& [name, detail] : answer.at("symbols").items()) symbols.insert(name);
  } catch (const nlohmann::json::exception& e) {
    ADD_FAILURE() << "rspamc gave no answer for " << path << " (exit " << (ran ? "0" : "not 0")
                  << "): " << ReadFile(out);
  }
  return symbols;
}

}  // namespace q7::test
