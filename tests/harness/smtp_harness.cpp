/*
 * Runs a Python SMTP server as a child process and talks to it through files in one temporary
 * folder. Launch writes the script and its configuration and spawns the interpreter; the script
 * writes the port it bound to a file, which AwaitPort polls for and keeps in port_. Accepted
 * messages come back as numbered files that Received reads, while the server runs or after Stop. A
 * pid_ above 0 stands for a child not yet reaped, and port_ outlives Stop so that the next Start
 * asks for the same port.
 */
#include "harness/smtp_harness.h"

#include "harness/loopback_ports.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

// POSIX leaves this declaration to the program. Launch passes it on, so the child inherits the
// test's environment.
extern char** environ;

namespace q7::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kStopLimit = std::chrono::seconds(5);
// At 20 ms a step, the start limit allows at most about 1000 polls and the stop limit about 250.
constexpr auto kPollStep = milliseconds(20);
constexpr const char* kPython = "/usr/bin/python3";

// The server: aiosmtpd's SMTP protocol on an asyncio loop, with a handler that
// refuses the listed recipients, drops connections when told to, and stores
// each message as N.eml beside its envelope N.env (mail from, peer, login,
// recipients; one a line). Messages are numbered on from those already there,
// so a restart adds to them. aiosmtpd's command line cannot take an
// authenticator, hence a script of its own instead of "python3 -m aiosmtpd".
constexpr const char* kServerScript = R"PY(
import asyncio, os, signal, sys
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

def read_config(path):
    config = {"port": "0", "username": "", "password": "", "drop_second": "0", "refuse": set()}
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            key, _, value = line.partition("=")
            if key == "refuse":
                config["refuse"].add(value.lower())
            else:
                config[key] = value
    return config

class Recorder:
    def __init__(self, folder, refused, drop_second):
        self.folder = folder
        self.refused = refused
        self.drop_second = drop_second
        self.count = len([n for n in os.listdir(folder) if n.endswith(".eml")])

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        session.transactions = getattr(session, "transactions", 0) + 1
        if self.drop_second and session.transactions == 2:
            server.transport.abort()
            return "421 4.4.2 Connection dropped"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        login = session.auth_data if session.authenticated else ""
        with open(base + ".env", "w", encoding="utf-8") as f:
            f.write("\n".join([envelope.mail_from, "%s:%d" % session.peer[:2], login]
                              + envelope.rcpt_tos) + "\n")
        with open(base + ".part", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".part", base + ".eml")
        return "250 2.0.0 Accepted"

def authenticator(username, password):
    def check(server, session, envelope, mechanism, auth_data):
        good = (isinstance(auth_data, LoginPassword)
                and auth_data.login == username.encode()
                and auth_data.password == password.encode())
        return AuthResult(success=good, handled=False, auth_data=username if good else None)
    return check

def main():
    root, config_path = sys.argv[1], sys.argv[2]
    config = read_config(config_path)
    handler = Recorder(os.path.join(root, "mail"), config["refuse"], config["drop_second"] == "1")
    options = {}
    if config["username"]:
        options = dict(authenticator=authenticator(config["username"], config["password"]),
                       auth_required=True, auth_require_tls=False)
    loop = asyncio.new_event_loop()
    factory = lambda: SMTP(handler, hostname="q7-test-smtp", **options)
    server = loop.run_until_complete(
        loop.create_server(factory, host="127.0.0.1", port=int(config["port"])))
    port_file = os.path.join(root, "port")
    with open(port_file + ".part", "w") as f:
        f.write(str(server.sockets[0].getsockname()[1]))
    os.rename(port_file + ".part", port_file)
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.run_forever()
    server.close()

main()
)PY";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes before this returns, so the child spawned later finds the whole
// file.
void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Reads the envelope by line position: sender, peer, login, then one recipient a line. Without
// AUTH the third line is empty but still there, so the first recipient stays on line four. The
// script finishes N.env before it renames N.part to N.eml, so a message found under its .eml name
// has its envelope already.
ReceivedMail ReadReceived(const fs::path& message) {
  ReceivedMail mail;
  mail.content = ReadFile(message);
  std::istringstream envelope(ReadFile(fs::path(message).replace_extension(".env")));
  std::getline(envelope, mail.mail_from);
  std::getline(envelope, mail.peer);
  std::getline(envelope, mail.login);
  for (std::string line; std::getline(envelope, line);) mail.recipients.push_back(line);
  return mail;
}

}  // namespace

SmtpServer::SmtpServer(SmtpServerOptions options) : options_(std::move(options)) {
  std::string pattern = (fs::temp_directory_path() / "q7smtp.XXXXXX").string();
  // folder_ stays empty when mkdtemp fails, and Start turns that into a test failure.
  if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
}

SmtpServer::~SmtpServer() {
  // The child is ended before the removal, since it could otherwise still write messages into the
  // folder.
  Stop();
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

std::string SmtpServer::Url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }

::testing::AssertionResult SmtpServer::Start() {
  if (folder_.empty()) return ::testing::AssertionFailure() << "no temporary folder for the SMTP server";
  // A second Start without a Stop between keeps the child that is there.
  if (pid_ > 0) return ::testing::AssertionSuccess();
  // Since the last Stop gone_ has held the port; it must let go before the new child can bind it.
  gone_.Release();
  ::testing::AssertionResult launched = Launch();
  if (!launched) return launched;
  ::testing::AssertionResult ready = AwaitPort();
  // The result already carries the log text. Stop ends a child that is alive but not ready, and
  // does nothing when AwaitPort has reaped it.
  if (!ready) Stop();
  return ready;
}

::testing::AssertionResult SmtpServer::Launch() {
  fs::path root(folder_);
  // An existing mail folder is kept with its messages; the script counts the .eml files in it to
  // go on numbering.
  fs::create_directories(root / "mail");
  // A port file left by an earlier run would make AwaitPort believe that the new server had bound
  // its port.
  fs::remove(root / "port");
  WriteFile(root / "server.py", kServerScript);
  // On the first start port_ is 0, which lets the kernel choose; after that it is the number
  // chosen then. The script splits each line at its first "=", so a password "a=b" arrives whole,
  // but no value may contain a line break.
  std::string config = "port=" + std::to_string(port_) + "\nusername=" + options_.username +
                       "\npassword=" + options_.password +
                       "\ndrop_second=" + (options_.drop_second_transaction ? "1" : "0") + "\n";
  for (const std::string& refused : options_.refused_recipients) config += "refuse=" + refused + "\n";
  WriteFile(root / "server.conf", config);

  std::string log = (root / "server.log").string();
  // Marked before the child opens the log for appending, so that ServerLog leaves out the output
  // of earlier runs.
  log_mark_ = LogMark(log);
  // -I isolates Python from PYTHON* variables and the user's own site-packages.
  std::vector<std::string> args = {kPython, "-I", (root / "server.py").string(), folder_,
                                   (root / "server.conf").string()};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged until posix_spawn has
  // returned.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // The actions run in the order they were added: stdout must already be the log when stderr is
  // made a copy of it.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // posix_spawn returns the error number itself rather than setting errno, hence strerror(failure)
  // below.
  int failure = posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    // pid_ is unspecified after a failed spawn; -1 keeps Stop from signalling some other process.
    pid_ = -1;
    return ::testing::AssertionFailure() << "cannot start " << kPython << ": " << std::strerror(failure);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SmtpServer::AwaitPort() {
  fs::path port_file = fs::path(folder_) / "port";
  auto deadline = steady_clock::now() + kStartLimit;
  while (steady_clock::now() < deadline) {
    int status = 0;
    // Returns 0 while the child runs. Once it returns the pid the child is reaped and the number
    // may be reused, so pid_ is cleared.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return ::testing::AssertionFailure() << "the SMTP server ended at start:\n" << ServerLog();
    }
    // The script renames the finished file to this name, so a port file that exists is complete.
    if (fs::exists(port_file)) {
      port_ = std::atoi(ReadFile(port_file).c_str());
      // Text without a number gives 0 and leads to another round, as does a port that does not
      // answer yet.
      if (port_ > 0 && LoopbackPortAnswers(port_)) return ::testing::AssertionSuccess();
    }
    std::this_thread::sleep_for(kPollStep);
  }
  return ::testing::AssertionFailure() << "the SMTP server did not accept connections in time:\n"
                                       << ServerLog();
}

void SmtpServer::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  auto deadline = steady_clock::now() + kStopLimit;
  int status = 0;
  // The loop goes on only while the child is still running; a child that ended is reaped by this
  // very call.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      // SIGKILL cannot be caught or ignored, so this wait may block; it reaps the child.
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  pid_ = -1;
  // Held only after the child is reaped, when its listening socket is closed. port_ is still 0 if
  // no start ever got as far as a port.
  if (port_ > 0) gone_.Hold(port_);
}

std::vector<ReceivedMail> SmtpServer::Received() const {
  std::vector<std::pair<int, fs::path>> numbered;
  std::error_code failure;
  // With the error_code, a mail folder that does not exist yet gives an empty list instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder_) / "mail", failure)) {
    if (entry.path().extension() == ".eml") {
      // Sorting by the number puts 10.eml after 9.eml; sorted as text, 10 would come before 9.
      numbered.emplace_back(std::atoi(entry.path().stem().c_str()), entry.path());
    }
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<ReceivedMail> mails;
  for (const auto& [number, path] : numbered) mails.push_back(ReadReceived(path));
  return mails;
}

std::string SmtpServer::ServerLog() const { return log_mark_.Tail(); }

}  // namespace q7::test
