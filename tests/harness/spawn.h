#pragma once
// Runs a program from a test as an argument vector: no shell reads the
// command, so a path with blanks or quotes in it (a clone under "/home/with
// space/") reaches the program as the one argument it is.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace q7::test {

using CommandWords = std::vector<std::string>;

// `line` split at blanks: for a command line of a test's own words, none of
// which holds a blank. A path goes in a word of its own instead.
inline CommandWords Words(const std::string& line) {
  CommandWords words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// This process's environment with each "NAME=value" of `changes` set.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  auto name_of = [](const std::string& variable) { return variable.substr(0, variable.find('=') + 1); };
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable(*entry);
    bool changed = false;
    for (const std::string& change : changes) changed = changed || name_of(change) == name_of(variable);
    if (!changed) environment.push_back(variable);
  }
  environment.insert(environment.end(), changes.begin(), changes.end());
  return environment;
}

struct SpawnFiles {
  std::string dir;     // the working folder; "" for this process's
  std::string in = "/dev/null";
  std::string out = "/dev/null";
  std::string err = "/dev/null";  // the same path as `out`: both to one file
};

// Starts `command` (its first word looked up in PATH) with `files` and the
// environment with `changes`: its pid, -1 when it could not start.
inline pid_t Spawn(const CommandWords& command, const SpawnFiles& files,
                   const std::vector<std::string>& changes = {}) {
  if (command.empty()) return -1;
  std::vector<std::string> environment = EnvironmentWith(changes);
  std::vector<char*> argv, envp;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!files.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, files.dir.c_str());
  const int kWrite = O_WRONLY | O_CREAT | O_TRUNC;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, files.in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, files.out.c_str(), kWrite, 0644);
  if (files.err == files.out) {
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, files.err.c_str(), kWrite, 0644);
  }
  pid_t pid = -1;
  const int failure = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failure == 0 ? pid : -1;
}

// Waits for the child `pid`: its exit code, -1 when a signal ended it.
inline int WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Spawn and WaitForExit: the exit code, -1 when the program could not start
// or was ended by a signal.
inline int SpawnAndWait(const CommandWords& command, const SpawnFiles& files,
                        const std::vector<std::string>& changes = {}) {
  const pid_t pid = Spawn(command, files, changes);
  return pid < 0 ? -1 : WaitForExit(pid);
}

}  // namespace q7::test
