// The mail channel: 1,000 mails (1,000 operators × 10 assets) into the
// Maildir against the same files with the same syncs, one mail of 10,000
// rows against writing the same bytes, and 1,000 mails in one SMTP session
// against a bare libcurl client sending the same mails.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "harness/smtp_harness.h"
#include "runner/rows.h"

namespace q7::bench {
namespace {

namespace fs = std::filesystem;

constexpr char kMailOnly[] = "mail=\"checked\"";
constexpr char kSent[] = "Q7.nb.nbalert.clssendmsg.00009";
constexpr double kMib = 1024.0 * 1024.0;

// The mails a run left in new/, moved aside for the floors, oldest name first.
std::vector<std::string> KeepDeliveredMails(const BenchData& data, const std::string& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(data.Maildir() + "/new")) {
    const std::string path = folder + "/" + entry.path().filename().string();
    fs::copy_file(entry.path(), path);
    kept.push_back(path);
  }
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
  std::string value = mail.substr(to + 5, mail.find('\r', to) - to - 5);
  const size_t open = value.rfind('<');
  if (open != std::string::npos) value = value.substr(open + 1, value.find('>', open) - open - 1);
  return value;
}

Cost MaildirFloor(const Bench& bench, const BenchData& data, const std::vector<std::string>& mails) {
  const std::string maildir = data.dir() + "/floor-maildir";
  fs::remove_all(maildir);
  std::vector<std::string> argv = {Floor(bench, "maildir_files"), maildir};
  argv.insert(argv.end(), mails.begin(), mails.end());
  return RunFloor(argv);
}

Trio MeasureMaildir(Bench& bench, const BenchData& data, const std::vector<std::string>& mails) {
  const std::string request = data.WriteRequest("mail", kMailOnly);
  const std::string unitRequest = bench.unit->WriteRequest("mail", kMailOnly);
  return Interleave(
      bench.reps, [&] { return RunAlert(bench, data, request).cost; },
      [&] { return RunAlert(bench, *bench.unit, unitRequest).cost; },
      [&] { return MaildirFloor(bench, data, mails); });
}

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
  if (!smtp.Start()) return bench.table.Skip(workload, "≥ 0.9", "the SMTP sink did not start");
  Delivery delivery;
  delivery.mailTransport = "smtp";
  delivery.mailUrl = smtp.Url();
  data.WriteConfig(delivery);
  bench.unit->WriteConfig(delivery);
  const std::string listFile = data.dir() + "/floor-smtp.txt";
  {
    std::ofstream list(listFile, std::ios::trunc);
    for (const std::string& mail : mails) list << Recipient(ReadWhole(mail)) << "\t" << mail << "\n";
  }
  const std::string request = data.WriteRequest("mail", kMailOnly);
  const std::string unitRequest = bench.unit->WriteRequest("mail", kMailOnly);
  const size_t sent = CountItems(RunAlertForLogs(bench, data, request), kSent);
  if (sent != mails.size()) throw std::runtime_error("the SMTP sink took " + std::to_string(sent) + " mails");
  const Trio trio = Interleave(
      bench.reps, [&] { return RunAlert(bench, data, request).cost; },
      [&] { return RunAlert(bench, *bench.unit, unitRequest).cost; },
      [&] { return RunFloor({Floor(bench, "smtp_client"), smtp.Url(), "q7faalert@localhost", listFile}); });
  bench.table.Add({workload, SecondsText(trio.program.Wall()), SecondsText(trio.floor.Wall()),
                   RatioText(trio.WallRatio()), "≥ 0.9",
                   "CPU: program " + SecondsText(trio.program.Cpu() - trio.unit.Cpu()) + ", floor " +
                       SecondsText(trio.floor.Cpu())});
  smtp.Stop();
  data.WriteConfig(Delivery{});
  bench.unit->WriteConfig(Delivery{});
}

}  // namespace

void MailRows(Bench& bench) {
  std::fprintf(stderr, "mail 1,000 × 10: generating\n");
  BenchData many(bench.paths, "mail", Shape{1000, 10});
  const auto mails = WarmUp(bench, many, 1000);
  const Trio maildir = MeasureMaildir(bench, many, mails);
  bench.table.Add({"Maildir, 1,000 mails", SecondsText(maildir.program.Wall()),
                   SecondsText(maildir.floor.Wall()), RatioText(maildir.WallRatio()), "≥ 0.9",
                   "1 × 1 run " + SecondsText(maildir.unit.Wall())});

  std::fprintf(stderr, "mail 1 × 10,000: generating\n");
  BenchData large(bench.paths, "mail-large", Shape{1, 10000});
  const auto largeMail = WarmUp(bench, large, 1);
  const Trio one = MeasureMaildir(bench, large, largeMail);
  const double mailMib = static_cast<double>(fs::file_size(largeMail.front())) / kMib;
  char note[160];
  std::snprintf(note, sizeof note, "mail %.1f MiB; peak RSS %.1f MiB, %.1f MiB over the 1 × 1 run (%.1f × the mail)",
                mailMib, one.program.PeakRss(), one.program.PeakRss() - one.unit.PeakRss(),
                (one.program.PeakRss() - one.unit.PeakRss()) / mailMib);
  bench.table.Add({"Maildir, one mail of 10,000 rows", SecondsText(one.program.Wall()),
                   SecondsText(one.floor.Wall()), RatioText(one.WallRatio()), "≥ 0.5", note});

  SmtpRow(bench, many, mails);
}

}  // namespace q7::bench
