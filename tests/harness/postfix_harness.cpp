/*
 * Runs a private Postfix instance out of one temporary folder, so that a test can send it mail
 * over SMTP and read what was delivered as files. The constructor only makes the folder; Start
 * writes the configuration there, hands the parts the agents write to the user postfix, and runs
 * the postfix command with -c on that configuration. A test then sends to Url() and polls with
 * WaitForMail. running_ records that an instance was started, and the destructor goes through Stop
 * before it touches the folder.
 */
#include "harness/postfix_harness.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness/loopback_ports.h"
#include "harness/spawn.h"

namespace q7::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPostfix = "/usr/sbin/postfix";

// Every service the queue manager needs, as Debian's master.cf has them;
// the SMTP listener on the test's port only.
constexpr const char* kServices =
    "pickup    unix  n - n 60 1 pickup\n"
    "cleanup   unix  n - n - 0 cleanup\n"
    "qmgr      unix  n - n 300 1 qmgr\n"
    "rewrite   unix  - - n - - trivial-rewrite\n"
    "bounce    unix  - - n - 0 bounce\n"
    "defer     unix  - - n - 0 bounce\n"
    "trace     unix  - - n - 0 bounce\n"
    "verify    unix  - - n - 1 verify\n"
    "flush     unix  n - n 1000? 0 flush\n"
    "proxymap  unix  - - n - - proxymap\n"
    "showq     unix  n - n - - showq\n"
    "error     unix  - - n - - error\n"
    "retry     unix  - - n - - error\n"
    "discard   unix  - - n - - discard\n"
    "virtual   unix  - n n - - virtual\n"
    "anvil     unix  - - n - 1 anvil\n"
    "scache    unix  - - n - 1 scache\n"
    "postlog   unix-dgram n - n - 1 postlogd\n";

// A file that cannot be opened reads as "", so Log() also works before Postfix has written its
// maillog.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Only the first reason found is returned, so an ordinary user hears about root even where Postfix
// is missing too. Start does not call this; a test asks before it starts an instance.
std::string PostfixServer::CannotRun() {
  if (geteuid() != 0) return "Postfix's delivery agents need root";
  if (access(kPostfix, X_OK) != 0) return "Postfix is not installed";
  if (!getpwnam("postfix")) return "there is no user postfix";
  return "";
}

PostfixServer::PostfixServer() {
  // mkdtemp overwrites the X's in place, so it needs a writable string. When it fails, folder_
  // stays empty and Start reports that.
  std::string pattern = (fs::temp_directory_path() / "q7postfix-XXXXXX").string();
  if (mkdtemp(pattern.data())) folder_ = pattern;
  maildir_ = folder_ + "/maildir";
}

PostfixServer::~PostfixServer() {
  // The instance must stop first, as its daemons still use the queue and data folders.
  Stop();
  if (!folder_.empty() && !::testing::Test::HasFailure()) {
    // The error_code overload reports a failed removal instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  } else if (!folder_.empty()) {
    std::cerr << "Postfix folder kept: " << folder_ << "\n";
  }
}

::testing::AssertionResult PostfixServer::Start() {
  if (folder_.empty()) return ::testing::AssertionFailure() << "no temporary folder";
  const passwd* user = getpwnam("postfix");
  if (!user) return ::testing::AssertionFailure() << "no user postfix";
  // The port is chosen before the configuration is written because master.cf names it. Each Start
  // picks anew.
  port_ = FreeLoopbackPorts(1)[0];
  if (port_ == 0) return ::testing::AssertionFailure() << "no free port";
  // The agents run as postfix: they must reach the folder and own what they write.
  chmod(folder_.c_str(), 0755);
  for (const char* sub : {"conf", "queue", "data", "maildir", "maildir/new", "maildir/cur", "maildir/tmp"}) {
    fs::create_directories(folder_ + "/" + sub);
  }
  // conf and queue are left with the user who runs the test. Changing an owner takes root, so an
  // ordinary user's Start ends here.
  for (const char* owned : {"data", "maildir", "maildir/new", "maildir/cur", "maildir/tmp"}) {
    if (chown((folder_ + "/" + owned).c_str(), user->pw_uid, user->pw_gid) != 0) {
      return ::testing::AssertionFailure() << "cannot hand " << owned << " to postfix";
    }
  }
  const std::string uid = std::to_string(user->pw_uid), gid = std::to_string(user->pw_gid);
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before Postfix reads it. With uid 105, for example, virtual_uid_maps becomes static:105, which
  // gives that uid for every recipient.
  std::ofstream(folder_ + "/conf/main.cf")
      << "compatibility_level = 3.6\n"
      << "queue_directory = " << folder_ << "/queue\n"
      << "data_directory = " << folder_ << "/data\n"
      << "mail_owner = postfix\nsetgid_group = postdrop\n"
      << "myhostname = mx.receipts.test\nmydomain = receipts.test\nmyorigin = receipts.test\n"
      << "mydestination =\ninet_interfaces = 127.0.0.1\ninet_protocols = ipv4\n"
      << "mynetworks = 127.0.0.0/8\nrelayhost =\n"
      // Nothing leaves this server: every domain but its own is an error.
      << "default_transport = error:no mail leaves this test server\n"
      << "relay_transport = error:no mail leaves this test server\n"
      << "local_transport = error:no local delivery\n"
      << "virtual_mailbox_domains = receipts.test\n"
      << "virtual_mailbox_base = " << folder_ << "\n"
      << "virtual_mailbox_maps = inline:{ bounces@receipts.test=maildir/ }\n"
      << "virtual_uid_maps = static:" << uid << "\nvirtual_gid_maps = static:" << gid << "\n"
      << "recipient_delimiter = +\n"
      // An unknown user is taken and bounced, not refused at RCPT.
      << "smtpd_reject_unlisted_recipient = no\n"
      << "maillog_file_prefixes = " << folder_ << "\nmaillog_file = " << folder_ << "/maillog\n"
      << "smtputf8_enable = no\nbiff = no\n";
  std::ofstream(folder_ + "/conf/master.cf")
      << "127.0.0.1:" << port_ << " inet n - n - - smtpd\n" << kServices;
  SpawnFiles files;
  files.out = files.err = folder_ + "/start.log";
  const int started = SpawnAndWait({kPostfix, "-c", folder_ + "/conf", "start"}, files);
  if (started != 0) {
    return ::testing::AssertionFailure() << "postfix start failed (" << started << "): "
                                         << ReadFile(folder_ + "/start.log") << Log();
  }
  // Set before the wait for the port, so that an instance that started but never listens is still
  // stopped by Stop.
  running_ = true;
  // 100 pauses of 100 ms make about 10 seconds, plus the time the probes take.
  for (int i = 0; i < 100 && !PortListens(port_); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The loop ends both on success and when its tries run out; this last probe tells the two apart.
  if (!PortListens(port_)) return ::testing::AssertionFailure() << "Postfix does not listen: " << Log();
  return ::testing::AssertionSuccess();
}

void PostfixServer::Stop() {
  if (!running_) return;
  // Cleared first, so the destructor's call after an explicit Stop does nothing.
  running_ = false;
  SpawnAndWait({kPostfix, "-c", folder_ + "/conf", "stop"}, SpawnFiles{});
}

std::string PostfixServer::Url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }

std::string PostfixServer::Log() const { return ReadFile(folder_ + "/maillog"); }

// The folder is listed before the clock is checked, so even a bound of zero looks once. The result
// can hold more than `count` files, or fewer after a timeout, in no particular order.
std::vector<std::string> PostfixServer::WaitForMail(size_t count, std::chrono::seconds bound) const {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    std::vector<std::string> files;
    // With ec, a folder that cannot be opened counts as empty and is tried again until the bound.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(maildir_ + "/new", ec)) files.push_back(entry.path());
    if (files.size() >= count || std::chrono::steady_clock::now() >= until) return files;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace q7::test
