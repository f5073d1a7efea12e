// Floor of the SMS file outbox: the same lines appended to one file through
// one descriptor, one write each.
//   q7floor_line_writes LINES_FILE OUTPUT_FILE
#include <fcntl.h>
#include <unistd.h>

#include "floors/floor_clock.h"
#include "floors/floor_input.h"

int main(int argc, char** argv) {
  if (argc != 3) q7::bench::Fail("usage: LINES_FILE OUTPUT_FILE");
  auto lines = q7::bench::ReadLines(argv[1]);
  for (std::string& line : lines) line += '\n';
  q7::bench::FloorClock clock;
  const int fd = open(argv[2], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) q7::bench::Fail("cannot open", argv[2]);
  for (const std::string& line : lines) {
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      q7::bench::Fail("write failed");
    }
  }
  if (close(fd) != 0) q7::bench::Fail("close failed");
  clock.Report();
  return 0;
}
