// Floor of one large mail: the same two parts (the plain text and the HTML,
// as a reader decodes them) encoded with a bare quoted-printable loop into one
// buffer between the mail's own head and boundaries, then written as the
// Maildir wants a message: created in tmp/, written in one go, fsync'd and
// closed, moved to new/, and new/ fsync'd (the same durable work as the run's
// Maildir delivery).
//   q7floor_mail_parts MAILDIR HEAD_FILE TEXT_FILE BETWEEN_FILE HTML_FILE TAIL_FILE
// HEAD is the mail up to the first part's body, BETWEEN from the end of the
// first body to the start of the second, TAIL the rest.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "floors/floor_clock.h"
#include "floors/floor_input.h"

namespace {

using q7::bench::Fail;

// Quoted-printable in lines of at most 76: CRLF stays a line break, printable
// ASCII but "=" goes as it is, every other byte as =XX.
void AppendQuotedPrintable(std::string& out, const std::string& data) {
  static const char kHex[] = "0123456789ABCDEF";
  size_t line = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    if (byte == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
      out += "\r\n";
      line = 0;
      ++i;
      continue;
    }
    const bool literal = byte >= 32 && byte <= 126 && byte != '=';
    const size_t width = literal ? 1 : 3;
    if (line + width > 75) {
      out += "=\r\n";
      line = 0;
    }
    if (literal) {
      out += static_cast<char>(byte);
    } else {
      out += '=';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
    line += width;
  }
  out += "=\r\n";
}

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
  if (argc != 7) Fail("usage: MAILDIR HEAD_FILE TEXT_FILE BETWEEN_FILE HTML_FILE TAIL_FILE");
  const std::string maildir = argv[1];
  const std::string head = q7::bench::ReadWhole(argv[2]);
  const std::string text = q7::bench::ReadWhole(argv[3]);
  const std::string between = q7::bench::ReadWhole(argv[4]);
  const std::string html = q7::bench::ReadWhole(argv[5]);
  const std::string tail = q7::bench::ReadWhole(argv[6]);
  for (const char* sub : {"", "/tmp", "/new", "/cur"}) mkdir((maildir + sub).c_str(), 0700);
  q7::bench::FloorClock clock;
  std::string message;
  message += head;
  AppendQuotedPrintable(message, text);
  message += between;
  AppendQuotedPrintable(message, html);
  message += tail;
  const std::string staged = maildir + "/tmp/floor.0";
  const int fd = open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) Fail("cannot create", staged.c_str());
  WriteAll(fd, message);
  if (fsync(fd) != 0 || close(fd) != 0) Fail("cannot sync", staged.c_str());
  const std::string newFolder = maildir + "/new";
  if (rename(staged.c_str(), (newFolder + "/floor.0").c_str()) != 0) Fail("cannot move", staged.c_str());
  const int folder = open(newFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fsync(folder);
  close(folder);
  clock.Report();
  return 0;
}
