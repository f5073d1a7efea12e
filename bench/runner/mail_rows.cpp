// The mail channel: 1,000 mails (1,000 operators × 10 assets) into the
// Maildir against the same files with the same syncs, one mail of 10,000
// rows against writing the same bytes, and 1,000 mails in one SMTP session
// against a bare libcurl client sending the same mails. The channel is the
// run with mail on less the same run with every channel off: both query the
// assets and walk the operators, which no floor does.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "harness/smtp_harness.h"
#include "runner/callgrind.h"
#include "runner/rows.h"

namespace q7::bench {
namespace {

namespace fs = std::filesystem;

constexpr char kMailOnly[] = "mail=\"checked\"";
constexpr char kChannelsOff[] = "mail=\"\" sms=\"\" infocenter=\"\"";
// The log key taken as one mail sent; WarmUp and SmtpRow compare its count with the number of
// mails they expect.
constexpr char kSent[] = "Q7.nb.nbalert.clssendmsg.00009";
constexpr double kMib = 1024.0 * 1024.0;

// The mails a run left in new/, moved aside for the floors, oldest name first.
std::vector<std::string> KeepDeliveredMails(const BenchData& data, const std::string& folder) {
  // Starts from an empty folder, so mails kept by an earlier call do not join this set.
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(data.Maildir() + "/new")) {
    const std::string path = folder + "/" + entry.path().filename().string();
    // A copy: the floors read these files, whatever later runs do to new/.
    fs::copy_file(entry.path(), path);
    kept.push_back(path);
  }
  // A directory is listed in no particular order. The paths share one folder, so sorting them
  // sorts by file name.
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
  const size_t to = mail.find("\nTo: ");
  if (to == std::string::npos) throw std::runtime_error("a mail without To:");
  // The leading newline in the search keeps a "To: " inside another line from matching, and 5 is
  // the length of "\nTo: ". From "\nTo: Ann <a@b>\r" this takes "Ann <a@b>", and the step below
  // cuts that to "a@b".
  std::string value = mail.substr(to + 5, mail.find('\r', to) - to - 5);
  const size_t open = value.rfind('<');
  if (open != std::string::npos) value = value.substr(open + 1, value.find('>', open) - open - 1);
  return value;
}

std::vector<std::string> MaildirFloorArgv(const Bench& bench, const BenchData& data,
                                          const std::vector<std::string>& mails) {
  const std::string maildir = data.dir() + "/floor-maildir";
  // Clears the floor's Maildir while the arguments are built, before the floor process starts.
  // Each floor run therefore needs a fresh call to this function; reusing one argument list would
  // write into the folder the last run filled.
  fs::remove_all(maildir);
  std::vector<std::string> argv = {Floor(bench, "maildir_files"), maildir};
  argv.insert(argv.end(), mails.begin(), mails.end());
  return argv;
}

struct MaildirMeasure {
  Trio trio;  // unit: the same run with every channel off
  Instructions counted;
};

// Times and counts three runs: the mail request, the same data with every channel off, and the
// floor writing the kept mails. The channels-off run is the unit here, so the ratios leave out the
// work that both host runs do.
MaildirMeasure MeasureMaildir(Bench& bench, const BenchData& data, const std::vector<std::string>& mails) {
  const std::string request = data.WriteRequest("mail", kMailOnly);
  const std::string offRequest = data.WriteRequest("channels-off", kChannelsOff);
  MaildirMeasure measured;
  // The channels-off run tells nobody, so it must answer success "0"; the default would reject it.
  // The floor's arguments are built inside the lambda to clear its Maildir in every round.
  measured.trio = Interleave(
      bench.reps, [&] { return RunAlert(bench, data, request).cost; },
      [&] { return RunAlert(bench, data, offRequest, "0").cost; },
      [&] { return RunFloor(MaildirFloorArgv(bench, data, mails)); });
  // Taken after the timed rounds, so callgrind does not come between them. With callgrind off all
  // three stay 0, and WithCounts leaves the note as it is.
  measured.counted.program = AlertInstructions(bench, data, request);
  measured.counted.unit = AlertInstructions(bench, data, offRequest);
  measured.counted.floor = FloorInstructions(bench, MaildirFloorArgv(bench, data, mails));
  return measured;
}

std::string WithCounts(const std::string& note, const Instructions& counted) {
  return counted.program ? note + "; " + counted.Note() : note;
}

// Runs the mail request once, untimed, and keeps the mails it delivered as the floor's input. It
// has to come before MeasureMaildir, whose floor writes exactly these files.
std::vector<std::string> WarmUp(const Bench& bench, const BenchData& data, size_t mails) {
  const size_t sent = CountItems(RunAlertForLogs(bench, data, data.WriteRequest("mail", kMailOnly)), kSent);
  const auto kept = KeepDeliveredMails(data, data.dir() + "/floor-mails");
  // Both the log's count and the files in new/ must match, so a run that lost mails is not timed
  // as a fast one.
  if (sent != mails || kept.size() != mails) {
    throw std::runtime_error("the mail run sent " + std::to_string(sent) + " of " +
                             std::to_string(mails) + " mails");
  }
  return kept;
}

// Times the host sending to a local SMTP sink against the client floor sending the kept mails to
// the same sink. The sink must be up before the configuration is written, because its URL goes
// into it.
void SmtpRow(Bench& bench, const BenchData& data, const std::vector<std::string>& mails) {
  const std::string workload = "SMTP, 1,000 mails in one session";
  test::SmtpServer smtp;
  if (!smtp.Start()) return bench.table.Skip(workload, "≥ 0.85", "the SMTP sink did not start");
  Delivery delivery;
  delivery.mailTransport = "smtp";
  delivery.mailUrl = smtp.Url();
  data.WriteConfig(delivery);
  const std::string listFile = data.dir() + "/floor-smtp.txt";
  {
    // One line per mail: recipient, tab, path of the file. The block closes the stream, so the
    // list is fully written before the floor reads it.
    std::ofstream list(listFile, std::ios::trunc);
    for (const std::string& mail : mails) list << Recipient(ReadWhole(mail)) << "\t" << mail << "\n";
  }
  const std::string request = data.WriteRequest("mail", kMailOnly);
  const std::string offRequest = data.WriteRequest("channels-off", kChannelsOff);
  // An untimed run first, to check that the host sends every mail over SMTP.
  const size_t sent = CountItems(RunAlertForLogs(bench, data, request), kSent);
  if (sent != mails.size()) throw std::runtime_error("the SMTP sink took " + std::to_string(sent) + " mails");
  const Trio trio = Interleave(
      bench.reps, [&] { return RunAlert(bench, data, request).cost; },
      [&] { return RunAlert(bench, data, offRequest, "0").cost; },
      [&] { return RunFloor({Floor(bench, "smtp_client"), smtp.Url(), "q7faalert@localhost", listFile}); });
  // The program's CPU figure has the channels-off run taken off, as in the ratio; the wall time in
  // the program column is the whole run.
  bench.table.Add({workload, SecondsText(trio.program.Wall()), SecondsText(trio.floor.Wall()),
                   RatioText(trio.WallRatio()), "≥ 0.85",
                   "CPU: program " + SecondsText(trio.program.Cpu() - trio.unit.Cpu()) + ", floor " +
                       SecondsText(trio.floor.Cpu())});
  smtp.Stop();
  // The data belongs to the caller, so it gets the default delivery back and no longer points at
  // the stopped sink.
  data.WriteConfig(Delivery{});
}

}  // namespace

// Measures the many-mails set, then the single large mail, then SMTP. `many` stays alive to the
// end because SmtpRow sends the mails kept in its folder.
void MailRows(Bench& bench) {
  std::fprintf(stderr, "mail 1,000 × 10: generating\n");
  BenchData many(bench.paths, "mail", Shape{1000, 10});
  const auto mails = WarmUp(bench, many, 1000);
  const MaildirMeasure maildir = MeasureMaildir(bench, many, mails);
  bench.table.Add({"Maildir, 1,000 mails", SecondsText(maildir.trio.program.Wall()),
                   SecondsText(maildir.trio.floor.Wall()), RatioText(maildir.trio.WallRatio()), "≥ 0.9",
                   WithCounts("channels-off run " + SecondsText(maildir.trio.unit.Wall()) +
                                  "; CPU-time ratio " + RatioText(maildir.trio.CpuRatio()),
                              maildir.counted)});

  std::fprintf(stderr, "mail 1 × 10,000: generating\n");
  BenchData large(bench.paths, "mail-large", Shape{1, 10000});
  const auto largeMail = WarmUp(bench, large, 1);
  const MaildirMeasure one = MeasureMaildir(bench, large, largeMail);
  // WarmUp has checked that exactly one mail was kept, so front() is that mail.
  const double mailMib = static_cast<double>(fs::file_size(largeMail.front())) / kMib;
  // The memory the mail itself costs: with 20 MiB at peak, 8 MiB for the channels-off run and a
  // mail of 4 MiB, the note says 12.0 MiB over, 3.0 × the mail.
  const double overOff = one.trio.program.PeakRss() - one.trio.unit.PeakRss();
  char note[200];
  std::snprintf(note, sizeof note,
                "mail %.1f MiB; channels-off run %s; CPU-time ratio %s; peak RSS %.1f MiB, %.1f MiB "
                "over the channels-off run (%.1f × the mail)",
                mailMib, SecondsText(one.trio.unit.Wall()).c_str(), RatioText(one.trio.CpuRatio()).c_str(),
                one.trio.program.PeakRss(), overOff, overOff / mailMib);
  bench.table.Add({"Maildir, one mail of 10,000 rows", SecondsText(one.trio.program.Wall()),
                   SecondsText(one.trio.floor.Wall()), RatioText(one.trio.WallRatio()), "≥ 0.5",
                   WithCounts(note, one.counted)});

  SmtpRow(bench, many, mails);
}

}  // namespace q7::bench
