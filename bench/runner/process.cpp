/*
 * Runs a program as a child process and reports its output, exit code and cost. RunMeasured sends
 * the child's output to temporary files, so no pipe can fill up and block it, and reads them back
 * after the child has ended. RunFloor builds on that but replaces both times with the two numbers
 * the program printed, keeping the kernel's peak memory figure. A failing program is not an error
 * to RunMeasured itself; CheckExit turns it into an exception.
 */
#include "runner/process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace q7::bench {
namespace {

std::string ReadAndRemove(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

std::string CaptureFile(const char* stream) {
  // mkstemp fills in the X's in place, so this must be a writable array.
  char pattern[] = "/tmp/q7bench-capture-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) throw std::runtime_error(std::string("no temporary file for ") + stream);
  close(fd);
  return pattern;
}

}  // namespace

Finished RunMeasured(const std::vector<std::string>& argv) {
  const std::string outPath = CaptureFile("stdout"), errPath = CaptureFile("stderr");
  // Built before the fork, so the child allocates nothing before execv. The pointers borrow from
  // `argv`.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_TRUNC);
    const int err = open(errPath.c_str(), O_WRONLY | O_TRUNC);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise print pending text twice.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("lost a child");
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  Finished finished;
  finished.cost.wall_s = wall.count();
  finished.cost.cpu_s = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  // Linux reports ru_maxrss in KiB: 204,800 becomes 200 MiB.
  finished.cost.peak_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  // A child killed by signal 9 gives 137, as in a shell.
  finished.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  finished.out = ReadAndRemove(outPath);
  finished.err = ReadAndRemove(errPath);
  return finished;
}

void CheckExit(const Finished& finished, const std::string& what) {
  if (finished.exit_code != 0) {
    throw std::runtime_error(what + " exited " + std::to_string(finished.exit_code) + ":\n" +
                             finished.out + finished.err);
  }
}

Cost RunFloor(const std::vector<std::string>& argv) {
  const Finished finished = RunMeasured(argv);
  CheckExit(finished, argv[0]);
  Cost cost = finished.cost;
  if (std::sscanf(finished.out.c_str(), "%lf %lf", &cost.wall_s, &cost.cpu_s) != 2) {
    throw std::runtime_error(argv[0] + " printed no figures: " + finished.out);
  }
  return cost;
}

}  // namespace q7::bench
