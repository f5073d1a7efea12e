// The SMS channel: 100,000 messages (100 operators × 1,000 assets) to the
// file outbox against one descriptor with one write per line and one
// fdatasync at the end, as the run syncs as it ends, and 10,000
// (10 × 1,000) to a real Kannel against a bare libcurl keep-alive loop (CPU
// time: the gateway's own time is the same for both).
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "harness/kannel_harness.h"
#include "runner/callgrind.h"
#include "runner/rows.h"

namespace q7::bench {
namespace {

namespace fs = std::filesystem;

// Must stay a multiple of 100: SmsRows splits it into 100 operators × 100,000 / 100 = 1,000
// assets, and OutboxLines throws when the file's line count differs from this number. The row's
// label spells the figure out and has to change with it.
constexpr int kOutboxLines = 100000;
constexpr int kKannelMessages = 10000;
// KannelRow counts this key in the run's log strings and expects it once per message.
constexpr char kSent[] = "Q7.nb.nbalert.clssendmsg.00007";
constexpr char kSmsOnly[] = "sms=\"checked\"";
constexpr char kChannelsOff[] = "mail=\"\" sms=\"\" infocenter=\"\"";

// The server text goes into the attribute as it stands, so it must hold no quote or other
// character that XML would need escaped.
std::string SmsServer(const std::string& server) { return "<Sms server=\"" + server + "\"/>"; }

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::trunc);
  for (const std::string& line : lines) out << line << "\n";
}

// As curl_easy_escape: everything but the unreserved characters.
std::string Escaped(const std::string& text) {
  // The bytes are read as unsigned so that c >> 4 stays within 0 to 15 as an index here. "é" in
  // UTF-8 is C3 A9: 0xC3 gives 12 and 3, so "%C3", and the whole letter becomes "%C3%A9".
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool BeyondAscii(const std::string& text) {
  for (unsigned char c : text) {
    // One byte is enough to decide: UTF-8 writes every character beyond ASCII with bytes of 0x80
    // and above only.
    if (c >= 0x80) return true;
  }
  return false;
}

// The sendsms requests of the outbox's lines, as the Kannel client sends them.
std::vector<std::string> SendsmsUrls(const std::vector<std::string>& lines,
                                     const test::KannelHarness& kannel) {
  std::vector<std::string> urls;
  for (const std::string& line : lines) {
    const auto sms = nlohmann::json::parse(line);
    const std::string text = sms.at("text").get<std::string>();
    // The coding follows the text: 2 (UCS-2) as soon as one character is beyond ASCII, else 0
    // (7-bit). The URLs are complete before the floor starts, so parsing and escaping are no part
    // of its figures.
    urls.push_back(kannel.SendsmsUrl() + "?username=" + Escaped(kannel.username()) +
                   "&password=" + Escaped(kannel.password()) + "&to=" +
                   Escaped(sms.at("to").get<std::string>()) + "&text=" + Escaped(text) +
                   "&charset=UTF-8&coding=" + (BeyondAscii(text) ? "2" : "0"));
  }
  return urls;
}

// Measures the program, the 1 × 1 run and the floor in turn, then repeats them for the instruction
// and system-call counts, apart from the timed runs because callgrind and strace slow what they
// watch. `linesFile` holds lines the program itself wrote for `data`, so the floor writes the same
// text.
void FileOutboxRow(Bench& bench, const BenchData& data, const std::string& linesFile) {
  const std::string request =
      data.WriteRequest("sms-file", kSmsOnly, SmsServer("file:" + data.SmsOutbox()));
  const std::string unitRequest =
      bench.unit->WriteRequest("sms-file", kSmsOnly, SmsServer("file:" + bench.unit->SmsOutbox()));
  const std::string floorOut = data.dir() + "/floor-sms.jsonl";
  const std::vector<std::string> floorArgv = {Floor(bench, "line_writes"), linesFile, floorOut};
  const Trio trio = Interleave(
      bench.reps, [&] { return RunAlert(bench, data, request).cost; },
      [&] { return RunAlert(bench, *bench.unit, unitRequest).cost; },
      [&] {
        // Each floor run starts without the file of the run before. The removal costs the floor
        // nothing, since RunFloor takes the figures that the floor printed for its own work.
        fs::remove(floorOut);
        return RunFloor(floorArgv);
      });
  Instructions counted;
  counted.program = AlertInstructions(bench, data, request);
  counted.unit = AlertInstructions(bench, *bench.unit, unitRequest);
  fs::remove(floorOut);
  counted.floor = FloorInstructions(bench, floorArgv);
  Syscalls calls;
  calls.program = AlertSyscalls(bench, data, request);
  // Against the same data with every channel off: the 1 x 1 run makes the
  // outbox's one sync too, which would cancel the run's.
  calls.unit = AlertSyscalls(bench, data, data.WriteRequest("channels-off", kChannelsOff));
  fs::remove(floorOut);
  calls.floor = FloorSyscalls(bench, floorArgv);
  std::string note = "1 × 1 run " + SecondsText(trio.unit.Wall()) + "; CPU-time ratio " +
                     RatioText(trio.CpuRatio());
  // Zero instructions or an empty map mean that the bench does not count them; the note then
  // leaves that part out.
  if (counted.program) note += "; " + counted.Note();
  if (!calls.program.empty()) note += "; " + calls.Note({"fdatasync", "fsync"});
  bench.table.Add({"SMS file:DIR outbox, 100,000 lines, one sync at the end", SecondsText(trio.program.Wall()),
                   SecondsText(trio.floor.Wall()), RatioText(trio.WallRatio()), "≥ 0.7", note});
}

// Compares CPU time on the messages in `lines`, which must come from a file outbox run on the same
// `data`, so that program and floor send the same texts to the same numbers. Without a running
// Kannel the row is entered as skipped, and neither configuration is touched.
void KannelRow(Bench& bench, const BenchData& data, const std::vector<std::string>& lines) {
  const std::string workload = "SMS to a real Kannel, 10,000 messages, CPU time";
  if (!test::KannelHarness::IsInstalled()) return bench.table.Skip(workload, "≥ 0.8", "Kannel is not installed");
  test::KannelHarness kannel;
  if (!kannel.Start()) return bench.table.Skip(workload, "≥ 0.8", "Kannel did not start");
  Delivery delivery;
  delivery.kannelUrl = kannel.SendsmsUrl();
  delivery.smsUser = kannel.username();
  delivery.smsPassword = kannel.password();
  // The request names only the gateway's URL; user and password reach the run through the
  // configuration. Both data sets therefore need it before their first run against Kannel.
  data.WriteConfig(delivery);
  bench.unit->WriteConfig(delivery);
  const std::string request = data.WriteRequest("sms-kannel", kSmsOnly, SmsServer(kannel.SendsmsUrl()));
  const std::string unitRequest =
      bench.unit->WriteRequest("sms-kannel", kSmsOnly, SmsServer(kannel.SendsmsUrl()));
  const std::string urlsFile = data.dir() + "/floor-urls.txt";
  WriteLines(urlsFile, SendsmsUrls(lines, kannel));
  // An extra run outside the measurement: RunAlert checks only the exit code and the result flag,
  // while this count shows that all 10,000 messages were sent before any time is taken.
  const size_t sent = CountItems(RunAlertForLogs(bench, data, request), kSent);
  if (sent != kKannelMessages) {
    throw std::runtime_error("Kannel took " + std::to_string(sent) + " of " +
                             std::to_string(kKannelMessages) + " messages");
  }
  const Trio trio = Interleave(
      bench.reps, [&] { return RunAlert(bench, data, request).cost; },
      [&] { return RunAlert(bench, *bench.unit, unitRequest).cost; },
      [&] { return RunFloor({Floor(bench, "curl_keepalive"), urlsFile}); });
  bench.table.Add({workload, SecondsText(trio.program.Cpu()), SecondsText(trio.floor.Cpu()),
                   RatioText(trio.CpuRatio()), "≥ 0.8",
                   "wall: program " + SecondsText(trio.program.Wall()) + ", floor " +
                       SecondsText(trio.floor.Wall())});
  kannel.Stop();
  // Puts the default delivery settings back; `bench.unit` is shared with the other rows, which
  // must not inherit the settings of a gateway that has stopped.
  data.WriteConfig(Delivery{});
  bench.unit->WriteConfig(Delivery{});
}

// Runs the file outbox once on `data` and returns the lines it wrote.
std::vector<std::string> OutboxLines(const Bench& bench, const BenchData& data, int expected) {
  const std::string request =
      data.WriteRequest("sms-file", kSmsOnly, SmsServer("file:" + data.SmsOutbox()));
  RunAlert(bench, data, request);
  std::vector<std::string> lines = ReadLines(data.SmsOutbox() + "/sms.jsonl");
  // A file with too few or too many lines would give the floor a different amount of work and make
  // the ratio meaningless, so the bench stops here.
  if (lines.size() != static_cast<size_t>(expected)) {
    throw std::runtime_error("the SMS outbox got " + std::to_string(lines.size()) + " of " +
                             std::to_string(expected) + " lines");
  }
  return lines;
}

}  // namespace

// The inner block ends the first data set's life before the second is generated. In both halves
// OutboxLines runs first, because the floors take their input from its lines; for the second half
// that happens even when Kannel turns out to be absent.
void SmsRows(Bench& bench) {
  std::fprintf(stderr, "SMS 100 × 1,000: generating\n");
  {
    BenchData data(bench.paths, "sms", Shape{100, kOutboxLines / 100});
    const std::string linesFile = data.dir() + "/floor-lines.txt";
    WriteLines(linesFile, OutboxLines(bench, data, kOutboxLines));
    FileOutboxRow(bench, data, linesFile);
  }
  std::fprintf(stderr, "SMS 10 × 1,000: generating\n");
  BenchData data(bench.paths, "sms-kannel", Shape{10, kKannelMessages / 10});
  KannelRow(bench, data, OutboxLines(bench, data, kKannelMessages));
}

}  // namespace q7::bench
