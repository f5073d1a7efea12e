/*
 * Turns the failure reports in a Maildir into bounced receipts. ReadBounces lists new/, and each
 * file passes through a size and type check, the delivery status reader and the token lookup
 * before the recorder is asked to store the result. The recorder's answer decides whether the file
 * moves to cur/ or stays in new/, so new/ itself is the list of what is still open.
 */
#include "receipts/bounce_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

#include "platform/error.h"
#include "platform/terminal_text.h"
#include "receipts/delivery_status.h"
#include "notify/receipt_token.h"

namespace q7 {
namespace {

namespace fs = std::filesystem;

// kRecorded and kKnown send the file to cur/; kLater and kNone leave it in new/, where the next
// run meets it again.
enum class Match { kRecorded, kKnown, kLater, kNone };

std::optional<std::string> ReadSmallFile(const fs::path& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link is not a regular file here. When
  // file_size fails it returns the largest uintmax_t, which also fails the bound.
  if (!fs::is_regular_file(fs::symlink_status(path, ec)) || fs::file_size(path, ec) > kLargestBounceBytes) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) return std::nullopt;
  return text.str();
}

std::optional<ReceiptKey> MailKeyOf(const DeliveryStatus& report, const std::string& secret) {
  for (const std::string& candidate : report.tokenCandidates) {
    std::optional<ReceiptKey> key = ReadReceiptToken(candidate, secret);
    // A token of another channel does not end the search; a later candidate may still be the mail
    // one.
    if (key && key->channel == "mail") return key;
  }
  return std::nullopt;
}

Match MatchOne(const std::string& text, const std::string& secret, ReceiptRecorder& recorder,
               const Clock& clock) {
  const std::optional<DeliveryStatus> report = ReadDeliveryStatus(text);
  if (!report || report->action != "failed") return Match::kNone;
  const std::optional<ReceiptKey> key = MailKeyOf(*report, secret);
  if (!key) return Match::kNone;
  const Receipt receipt{ReceiptState::kBounced, BounceReason(report->status, report->diagnostic),
                        clock.Now()};
  switch (recorder.Record(*key, receipt)) {
    case RecordOutcome::kRecorded: return Match::kRecorded;
    case RecordOutcome::kNotYet: return Match::kLater;
    // A stale receipt counts as known, so its file is moved away and not tried again.
    case RecordOutcome::kStale: break;
  }
  return Match::kKnown;
}

// new/NAME to cur/NAME:2,S, as a reader marks a message seen.
void MoveToCur(const fs::path& file, const fs::path& cur) {
  std::string name = file.filename().string();
  if (name.find(":2,") == std::string::npos) name += ":2,S";
  if (std::rename(file.c_str(), (cur / name).c_str()) != 0) {
    throw Error(errnum::kDeviceIo, "Cannot move " + TerminalText(file.string()) + " to " +
                                       TerminalText(cur.string()) + ": " + std::strerror(errno));
  }
}

}  // namespace

std::string BounceReason(const std::string& status, const std::string& diagnostic) {
  std::string reason = status;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    reason += ' ';
    // A word holding an @ is replaced whole, with any brackets or punctuation attached to it.
    // Status "5.1.1" and diagnostic "550  no user" give "5.1.1 550 no user", as runs of white
    // space shrink to one space.
    reason += word.find('@') == std::string::npos ? word : "<address>";
    word.clear();
  };
  for (char c : diagnostic) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      flush();
    } else {
      word += c;
    }
  }
  flush();
  // With an empty status the first flushed word leaves a leading space.
  if (!reason.empty() && reason.front() == ' ') reason.erase(0, 1);
  return ReceiptReason(reason);
}

BounceCounts ReadBounces(const std::string& maildir, const std::string& secret,
                         ReceiptRecorder& recorder, const Clock& clock, std::ostream& log) {
  const fs::path fresh = fs::path(maildir) / "new", cur = fs::path(maildir) / "cur";
  std::error_code ec;
  if (!fs::is_directory(fresh, ec) || !fs::is_directory(cur, ec)) {
    throw Error(errnum::kFileNotFound, TerminalText(maildir) + " is no Maildir (it needs new/ and cur/)");
  }
  // The names are gathered first because the loop below renames files out of the directory being
  // listed.
  std::vector<fs::path> files;
  for (fs::directory_iterator it(fresh, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->path().filename().string().starts_with(".")) files.push_back(it->path());
  }
  // An error also ends the listing loop, so without this check a partial list would pass for a
  // full one.
  if (ec) throw Error(errnum::kDeviceIo, "Cannot read " + TerminalText(fresh.string()) + ": " + ec.message());
  BounceCounts counts;
  for (const fs::path& file : files) {
    const std::optional<std::string> text = ReadSmallFile(file);
    const Match match = text ? MatchOne(*text, secret, recorder, clock) : Match::kNone;
    if (match == Match::kLater) {
      ++counts.later;
      continue;
    }
    if (match == Match::kNone) {
      ++counts.unmatched;
      log << "q7faalert bounces: left for a person: " << TerminalText(file.filename().string()) << "\n";
      continue;
    }
    // The move follows the recording: a run that stops in between leaves the file in new/ to be
    // read again.
    MoveToCur(file, cur);
    ++(match == Match::kRecorded ? counts.recorded : counts.known);
  }
  return counts;
}

}  // namespace q7
