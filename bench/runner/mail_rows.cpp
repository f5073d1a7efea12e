// The mail channel: 1,000 mails (1,000 operators × 10 assets) into the
// Maildir against the same files with the same syncs, one mail of 10,000
// rows against encoding its two parts with a bare quoted-printable loop and
// writing them (and, as a reference, against writing the same bytes alone),
// and 1,000 mails in one SMTP session
// against a bare libcurl client sending the same mails. The channel is the
// run with mail on less the same run with every channel off: both query the
// assets and walk the operators, which no floor does.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "harness/smtp_harness.h"
#include "runner/callgrind.h"
#include "runner/rows.h"

namespace q7::bench {
namespace {

namespace fs = std::filesystem;

// Names one channel; kChannelsOff names the same channel and two others with empty values. The
// paired runs differ in these attributes, so subtracting one from the other leaves the mail work.
constexpr char kMailOnly[] = "mail=\"checked\"";
constexpr char kChannelsOff[] = "mail=\"\" sms=\"\" infocenter=\"\"";
// WarmUp and SmtpRow count this text in a run's logs and require exactly one per mail expected.
constexpr char kSent[] = "Q7.nb.nbalert.clssendmsg.00009";
constexpr double kMib = 1024.0 * 1024.0;

// The mails a run left in new/, moved aside for the floors, oldest name first.
std::vector<std::string> KeepDeliveredMails(const BenchData& data, const std::string& folder) {
  // The folder is emptied first because copy_file without options throws when the target already
  // exists.
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(data.Maildir() + "/new")) {
    const std::string path = folder + "/" + entry.path().filename().string();
    fs::copy_file(entry.path(), path);
    kept.push_back(path);
  }
  // directory_iterator gives entries in no set order. All paths share the folder prefix, so
  // sorting them compares the file names and the floor gets the same sequence each time.
  std::sort(kept.begin(), kept.end());
  return kept;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The address of a mail's To: header ("Name <a@b>" or "a@b").
std::string Recipient(const std::string& mail) {
  // The leading newline ties the match to the start of a line, so a "Reply-To: " header is not
  // taken for it. For "\nTo: Ann <a@b>\r\n" the value is "Ann <a@b>"; '<' is at 4 and '>' at 8, so
  // the three characters from 5 on, "a@b", are returned.
  const size_t to = mail.find("\nTo: ");
  if (to == std::string::npos) throw std::runtime_error("a mail without To:");
  std::string value = mail.substr(to + 5, mail.find('\r', to) - to - 5);
  const size_t open = value.rfind('<');
  if (open != std::string::npos) value = value.substr(open + 1, value.find('>', open) - open - 1);
  return value;
}

// QP decoded, as a reader reads a part.
std::string QuotedPrintableDecoded(std::string_view body) {
  // Expects upper-case hex digits, which sort after '9': "=3D" gives 3 * 16 + 13 = 61, the '='
  // character itself.
  auto hex = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  std::string bytes;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '=') {
      bytes += body[i];
    } else if (body.compare(i + 1, 2, "\r\n") == 0) {
      i += 2;
    } else if (i + 2 < body.size()) {
      bytes += static_cast<char>(hex(body[i + 1]) * 16 + hex(body[i + 2]));
      i += 2;
    }
  }
  return bytes;
}

void WriteWhole(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The parts floor's command: the mail's head, its two parts as a reader
// decodes them and the text between and after them, each in a file of its
// own, for the floor to encode and write the same message again.
std::vector<std::string> PartsFloorArgv(const Bench& bench, const BenchData& data, const std::string& mailFile) {
  // Throws unless the mail names a quoted boundary and its first two parts are both
  // quoted-printable, since the floor would otherwise encode something other than what the host
  // encoded.
  const std::string mail = ReadWhole(mailFile);
  const size_t named = mail.find("boundary=\"");
  if (named == std::string::npos) throw std::runtime_error("the large mail has no MIME boundary");
  // The line break before the dashes belongs to the delimiter, not to the part it ends:
  // boundary="x1" gives "\r\n--x1". The 10 is the length of the text searched for above.
  const std::string delimiter = "\r\n--" + mail.substr(named + 10, mail.find('"', named + 10) - named - 10);
  struct Body {
    size_t begin, end;
  };
  std::vector<Body> bodies;
  // The first delimiter is looked for without its line break. After that, one delimiter both ends
  // a part and opens the next, so the search resumes at its dashes, two characters past the end of
  // the body.
  for (size_t at = mail.find(delimiter.substr(2)); bodies.size() < 2;) {
    const size_t begin = mail.find("\r\n\r\n", at) + 4;
    const size_t encoding = mail.find("Content-Transfer-Encoding: ", at);
    // The header must stand before the blank line that ends the part's own headers. A missing one
    // gives npos, which is greater than begin and so is refused here too.
    if (encoding > begin || mail.compare(encoding + 27, 16, "quoted-printable") != 0) {
      throw std::runtime_error("a part of the large mail is not quoted-printable");
    }
    const size_t end = mail.find(delimiter, begin);
    if (end == std::string::npos) throw std::runtime_error("the large mail's part has no end");
    bodies.push_back({begin, end});
    at = end + 2;
  }
  const std::string dir = data.dir() + "/floor-parts";
  fs::create_directories(dir);
  const std::string_view whole(mail);
  // The five slices meet without gap or overlap: each body runs from begin to end, and the pieces
  // around them keep the part headers and delimiters byte for byte. Only the two bodies are
  // decoded.
  WriteWhole(dir + "/head", whole.substr(0, bodies[0].begin));
  WriteWhole(dir + "/text", QuotedPrintableDecoded(whole.substr(bodies[0].begin, bodies[0].end - bodies[0].begin)));
  WriteWhole(dir + "/between", whole.substr(bodies[0].end, bodies[1].begin - bodies[0].end));
  WriteWhole(dir + "/html", QuotedPrintableDecoded(whole.substr(bodies[1].begin, bodies[1].end - bodies[1].begin)));
  WriteWhole(dir + "/tail", whole.substr(bodies[1].end));
  const std::string maildir = data.dir() + "/floor-parts-maildir";
  // The folder must stay second in this list: MailRows removes partsArgv[1] before each run of
  // this floor.
  return {Floor(bench, "mail_parts"), maildir, dir + "/head", dir + "/text", dir + "/between", dir + "/html",
          dir + "/tail"};
}

std::vector<std::string> MaildirFloorArgv(const Bench& bench, const BenchData& data,
                                          const std::vector<std::string>& mails) {
  const std::string maildir = data.dir() + "/floor-maildir";
  // Cleared whenever the command is built, so callers build it anew for each run and the floor
  // never meets the files of the run before.
  fs::remove_all(maildir);
  std::vector<std::string> argv = {Floor(bench, "maildir_files"), maildir};
  argv.insert(argv.end(), mails.begin(), mails.end());
  return argv;
}

// One set of three runs seen as times, instructions and system calls. A zero counted.program or an
// empty calls.program means that no such count was taken, and the notes then leave it out.
struct MaildirMeasure {
  Trio trio;  // unit: the same run with every channel off
  Instructions counted;
  Syscalls calls;
};

// Times come first, in turns; the instruction and system call counts are taken afterwards in runs
// of their own, so that neither tool slows a timed run. `mails` are the copies WarmUp kept, which
// the floor writes again.
MaildirMeasure MeasureMaildir(Bench& bench, const BenchData& data, const std::vector<std::string>& mails) {
  const std::string request = data.WriteRequest("mail", kMailOnly);
  const std::string offRequest = data.WriteRequest("channels-off", kChannelsOff);
  MaildirMeasure measured;
  measured.trio = Interleave(
      bench.reps, [&] { return RunAlert(bench, data, request).cost; },
      [&] { return RunAlert(bench, data, offRequest, "0").cost; },
      [&] { return RunFloor(MaildirFloorArgv(bench, data, mails)); });
  measured.counted.program = AlertInstructions(bench, data, request);
  measured.counted.unit = AlertInstructions(bench, data, offRequest);
  measured.counted.floor = FloorInstructions(bench, MaildirFloorArgv(bench, data, mails));
  measured.calls.program = AlertSyscalls(bench, data, request);
  measured.calls.unit = AlertSyscalls(bench, data, offRequest);
  measured.calls.floor = FloorSyscalls(bench, MaildirFloorArgv(bench, data, mails));
  return measured;
}

std::string WithCounts(const std::string& note, const Instructions& counted) {
  return counted.program ? note + "; " + counted.Note() : note;
}

// An untimed run that proves the work is done before it is measured: the log entries and the files
// in new/ must both number exactly `mails`. The copies it returns are the floors' input.
std::vector<std::string> WarmUp(const Bench& bench, const BenchData& data, size_t mails) {
  const size_t sent = CountItems(RunAlertForLogs(bench, data, data.WriteRequest("mail", kMailOnly)), kSent);
  const auto kept = KeepDeliveredMails(data, data.dir() + "/floor-mails");
  if (sent != mails || kept.size() != mails) {
    throw std::runtime_error("the mail run sent " + std::to_string(sent) + " of " +
                             std::to_string(mails) + " mails");
  }
  return kept;
}

void SmtpRow(Bench& bench, const BenchData& data, const std::vector<std::string>& mails) {
  const std::string workload = "SMTP, 1,000 mails in one session";
  test::SmtpServer smtp;
  // Without a sink the row is listed as skipped, before the configuration is touched.
  if (!smtp.Start()) return bench.table.Skip(workload, "≥ 0.85", "the SMTP sink did not start");
  Delivery delivery;
  delivery.mailTransport = "smtp";
  delivery.mailUrl = smtp.Url();
  data.WriteConfig(delivery);
  const std::string listFile = data.dir() + "/floor-smtp.txt";
  {
    // The block closes the list, and so flushes it, before the floor reads it. Each line is an
    // address, a tab and the path of the mail.
    std::ofstream list(listFile, std::ios::trunc);
    for (const std::string& mail : mails) list << Recipient(ReadWhole(mail)) << "\t" << mail << "\n";
  }
  const std::string request = data.WriteRequest("mail", kMailOnly);
  const std::string offRequest = data.WriteRequest("channels-off", kChannelsOff);
  // One untimed run checks that every mail was sent; a session that dropped some would look faster
  // than it is.
  const size_t sent = CountItems(RunAlertForLogs(bench, data, request), kSent);
  if (sent != mails.size()) throw std::runtime_error("the SMTP sink took " + std::to_string(sent) + " mails");
  const Trio trio = Interleave(
      bench.reps, [&] { return RunAlert(bench, data, request).cost; },
      [&] { return RunAlert(bench, data, offRequest, "0").cost; },
      [&] { return RunFloor({Floor(bench, "smtp_client"), smtp.Url(), "q7faalert@localhost", listFile}); });
  bench.table.Add({workload, SecondsText(trio.program.Wall()), SecondsText(trio.floor.Wall()),
                   RatioText(trio.WallRatio()), "≥ 0.85",
                   "CPU: program " + SecondsText(trio.program.Cpu() - trio.unit.Cpu()) + ", floor " +
                       SecondsText(trio.floor.Cpu())});
  smtp.Stop();
  // Puts back the default delivery, since the configuration written above belongs to `data` and
  // would otherwise stay on SMTP.
  data.WriteConfig(Delivery{});
}

}  // namespace

// `many` and its kept mails serve both the first row and the SMTP row, so they live until the end;
// the single large mail has data of its own in between.
void MailRows(Bench& bench) {
  std::fprintf(stderr, "mail 1,000 × 10: generating\n");
  BenchData many(bench.paths, "mail", Shape{1000, 10});
  const auto mails = WarmUp(bench, many, 1000);
  const MaildirMeasure maildir = MeasureMaildir(bench, many, mails);
  // The program column shows the whole run, while the ratio takes the channels-off run away first.
  // With program 1.5 s, channels-off 0.5 s and floor 0.9 s it is 0.9 / (1.5 - 0.5) = 0.90.
  bench.table.Add({"Maildir, 1,000 mails", SecondsText(maildir.trio.program.Wall()),
                   SecondsText(maildir.trio.floor.Wall()), RatioText(maildir.trio.WallRatio()), "≥ 0.9",
                   WithCounts("channels-off run " + SecondsText(maildir.trio.unit.Wall()) +
                                  "; CPU-time ratio " + RatioText(maildir.trio.CpuRatio()),
                              maildir.counted) +
                       (maildir.calls.program.empty()
                            ? ""
                            : "; " + maildir.calls.Note({"fsync", "fdatasync", "rename"}))});

  std::fprintf(stderr, "mail 1 × 10,000: generating\n");
  BenchData large(bench.paths, "mail-large", Shape{1, 10000});
  const auto largeMail = WarmUp(bench, large, 1);
  const MaildirMeasure one = MeasureMaildir(bench, large, largeMail);
  const double mailMib = static_cast<double>(fs::file_size(largeMail.front())) / kMib;
  // The memory the mail itself adds: 12 MiB over the channels-off run for a 4 MiB mail is noted as
  // 3.0 × the mail.
  const double overOff = one.trio.program.PeakRss() - one.trio.unit.PeakRss();
  char note[200];
  std::snprintf(note, sizeof note,
                "mail %.1f MiB; channels-off run %s; CPU-time ratio %s; peak RSS %.1f MiB, %.1f MiB "
                "over the channels-off run (%.1f × the mail)",
                mailMib, SecondsText(one.trio.unit.Wall()).c_str(), RatioText(one.trio.CpuRatio()).c_str(),
                one.trio.program.PeakRss(), overOff, overOff / mailMib);
  // The floor that encodes the same two parts and writes them, taking turns
  // with the same runs measured again.
  const std::vector<std::string> partsArgv = PartsFloorArgv(bench, large, largeMail.front());
  const std::string request = large.WriteRequest("mail", kMailOnly);
  const std::string offRequest = large.WriteRequest("channels-off", kChannelsOff);
  const Trio parts = Interleave(
      bench.reps, [&] { return RunAlert(bench, large, request).cost; },
      [&] { return RunAlert(bench, large, offRequest, "0").cost; },
      [&] {
        fs::remove_all(partsArgv[1]);
        return RunFloor(partsArgv);
      });
  // The last timed floor left its mail behind, so the folder is cleared once more before the
  // counted run.
  fs::remove_all(partsArgv[1]);
  const uint64_t partsInstructions = FloorInstructions(bench, partsArgv);
  std::string partsNote = "channels-off run " + SecondsText(parts.unit.Wall()) + "; CPU-time ratio " +
                          RatioText(parts.CpuRatio());
  if (one.counted.program && partsInstructions) {
    // The program and channels-off counts hold for this row too, as the requests are the same. A
    // copy takes the new floor, because the reference row below still needs the old one.
    Instructions counted = one.counted;
    counted.floor = partsInstructions;
    partsNote += "; " + counted.Note();
  }
  bench.table.Add({"Maildir, one mail of 10,000 rows, vs the two parts encoded and written with one fsync",
                   SecondsText(parts.program.Wall()), SecondsText(parts.floor.Wall()),
                   RatioText(parts.WallRatio()), "≥ 0.8", partsNote});
  bench.table.Add({"Maildir, one mail of 10,000 rows, vs writing its bytes with one fsync (reference)",
                   SecondsText(one.trio.program.Wall()), SecondsText(one.trio.floor.Wall()),
                   RatioText(one.trio.WallRatio()), "—", WithCounts(note, one.counted)});

  // Comes last because it switches the configuration of `many` to SMTP.
  SmtpRow(bench, many, mails);
}

}  // namespace q7::bench
