/*
 * Runs one browser process per call and collects its standard output under a deadline. The parent
 * makes a temporary profile and a pipe, forks, and reads until the pipe closes or time runs out;
 * then it kills the process group if needed, reaps the child and removes the profile. A browser
 * that cannot start or is too slow shows as `finished` being false, not as an exception.
 */
#include "cli/demo/headless_chromium.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace q7 {
namespace {

std::vector<std::string> CommandLine(const std::string& profile, const std::string& url,
                                     const std::vector<std::string>& arguments) {
  std::vector<std::string> line = {kChromiumPath,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile};
  if (geteuid() == 0) line.push_back("--no-sandbox");
  line.insert(line.end(), arguments.begin(), arguments.end());
  line.push_back(url);
  return line;
}

[[noreturn]] void ExecInChild(const std::vector<std::string>& line, int out_fd) {
  // The copy made by dup2 does not inherit close-on-exec, so standard output survives execv while
  // the original pipe ends close.
  dup2(out_fd, STDOUT_FILENO);
  int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDERR_FILENO);
  }
  std::vector<char*> argv;
  // The pointers refer into `line`, which stays alive until execv replaces the process.
  for (const std::string& word : line) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from the
  // parent, and the non-zero status leaves `finished` false.
  _exit(127);
}

// Reads the child's output until it closes it or the time is up.
bool ReadUntilClosed(int fd, std::string& output, std::chrono::steady_clock::time_point deadline) {
  char buffer[65536];
  while (true) {
    // Worked out anew each round, so a browser that keeps writing cannot stretch the deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that every write end is closed, those of helper processes included. A read error
    // also ends the loop, and the exit status then decides.
    if (n <= 0) return true;
    output.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

bool ChromiumIsInstalled() { return access(kChromiumPath, X_OK) == 0; }

ChromiumRun RunHeadlessChromium(const std::string& url, const std::vector<std::string>& arguments,
                                int timeout_s) {
  ChromiumRun run;
  std::string pattern = (std::filesystem::temp_directory_path() / "q7chromium.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return run;
  // mkdtemp has replaced the XXXXXX in place, so `pattern` now holds the real folder name.
  const std::string profile = pattern;
  const std::vector<std::string> line = CommandLine(profile, url, arguments);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    std::filesystem::remove_all(profile);
    return run;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // The browser leads a process group of its own, so that its helper
    // processes end with it.
    setpgid(0, 0);
    ExecInChild(line, pipe_fds[1]);
  }
  // The parent must give up its write end, or the pipe would never report its end and each run
  // would last until the deadline.
  close(pipe_fds[1]);
  bool closed = pid > 0 && ReadUntilClosed(pipe_fds[0], run.output,
                                           std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s));
  close(pipe_fds[0]);
  // After a failed fork pid is -1, which kill and waitpid would take to mean other processes.
  if (pid > 0) {
    // A negative pid addresses the whole process group, helpers included.
    if (!closed) kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.finished = closed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::error_code ignored;
  // Errors are ignored: a profile that cannot be removed does not change the outcome of the run.
  std::filesystem::remove_all(profile, ignored);
  return run;
}

std::string FileUrl(const std::string& absolute_path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // Unsigned, so that bytes from 0x80 up give valid indexes into kHex: 0xC3 becomes %C3, and a
  // space %20.
  for (unsigned char c : absolute_path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0xF];
    }
  }
  return url;
}

}  // namespace q7
