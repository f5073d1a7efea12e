// Floor of the SMS file outbox: the same lines appended to one file through
// one descriptor, one write each. Durable work as the run's: one fdatasync
// after every LINES_PER_SYNC lines when given (the run with the ledger syncs
// once per operator), and one before the close (the run syncs as it ends).
//   q7floor_line_writes LINES_FILE OUTPUT_FILE [LINES_PER_SYNC]
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "floors/floor_clock.h"
#include "floors/floor_input.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) q7::bench::Fail("usage: LINES_FILE OUTPUT_FILE [LINES_PER_SYNC]");
  auto lines = q7::bench::ReadLines(argv[1]);
  for (std::string& line : lines) line += '\n';
  const long perSync = argc == 4 ? std::atol(argv[3]) : 0;
  q7::bench::FloorClock clock;
  const int fd = open(argv[2], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) q7::bench::Fail("cannot open", argv[2]);
  long unsynced = 0;
  for (const std::string& line : lines) {
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      q7::bench::Fail("write failed");
    }
    if (++unsynced == perSync) {
      if (fdatasync(fd) != 0) q7::bench::Fail("fdatasync failed");
      unsynced = 0;
    }
  }
  if (unsynced > 0 && fdatasync(fd) != 0) q7::bench::Fail("fdatasync failed");
  if (close(fd) != 0) q7::bench::Fail("close failed");
  clock.Report();
  return 0;
}
