// Floor of the Maildir transport: the same message files written as the
// Maildir wants them, with the same syncs: each created in tmp/, written,
// synced and closed, moved to new/, and new/ synced: the durable work of the
// run's Maildir delivery, without composing anything.
//   q7floor_maildir_files MAILDIR MESSAGE_FILE...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "floors/floor_clock.h"
#include "floors/floor_input.h"

namespace {

using q7::bench::Fail;

void WriteAll(int fd, const std::string& data) {
  size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = write(fd, data.data() + written, data.size() - written);
    if (n < 0) Fail("write failed");
    written += static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) Fail("usage: MAILDIR MESSAGE_FILE...");
  const std::string maildir = argv[1];
  std::vector<std::string> messages;
  for (int i = 2; i < argc; ++i) messages.push_back(q7::bench::ReadWhole(argv[i]));
  for (const char* sub : {"", "/tmp", "/new", "/cur"}) mkdir((maildir + sub).c_str(), 0700);
  const std::string newFolder = maildir + "/new";
  q7::bench::FloorClock clock;
  for (size_t i = 0; i < messages.size(); ++i) {
    const std::string name = "floor." + std::to_string(i);
    const std::string staged = maildir + "/tmp/" + name;
    const int fd = open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) Fail("cannot create", staged.c_str());
    WriteAll(fd, messages[i]);
    if (fsync(fd) != 0 || close(fd) != 0) Fail("cannot sync", staged.c_str());
    if (rename(staged.c_str(), (newFolder + "/" + name).c_str()) != 0) Fail("cannot move", staged.c_str());
    const int folder = open(newFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fsync(folder);
    close(folder);
  }
  clock.Report();
  return 0;
}
