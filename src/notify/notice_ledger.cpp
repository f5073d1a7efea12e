#include "notify/notice_ledger.h"

#include <ctime>
#include <memory>

#include "platform/conversions.h"
#include "platform/database/database_errors.h"
#include "platform/database/recordset.h"
#include "platform/database/transaction.h"
#include "platform/error.h"

namespace q7 {
namespace {

constexpr const char* kLoadSql =
    "SELECT cUser_Id, cChannel, sCardNum, cOutcome, iAttempts FROM ZKSystem..FA_NoticeLedger "
    "WHERE cAcc_Id = ? AND iYear = ? AND iPeriod = ?";
constexpr const char* kInsertSql =
    "INSERT INTO ZKSystem..FA_NoticeLedger (cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, "
    "sCardNum, cOutcome, iAttempts, dFirstAttempt, dLastAttempt, cLastReason) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?)";
constexpr const char* kUpdateSql =
    "UPDATE ZKSystem..FA_NoticeLedger SET cOutcome = ?, iAttempts = iAttempts + 1, "
    "dLastAttempt = ?, cLastReason = ? WHERE cAcc_Id = ? AND iYear = ? AND iPeriod = ? "
    "AND cUser_Id = ? AND cChannel = ? AND sCardNum = ?";

constexpr std::string_view kSent = "sent";
constexpr std::string_view kNotSent = "not_sent";

std::string TextOf(const Variant& value) { return value.IsNull() ? std::string() : ToText(value); }

NoticeChannel ChannelOf(const std::string& name) {
  return name == NoticeChannelName(NoticeChannel::kMail) ? NoticeChannel::kMail
                                                         : NoticeChannel::kSms;
}

}  // namespace

std::string_view NoticeChannelName(NoticeChannel channel) {
  return channel == NoticeChannel::kSms ? "sms" : "mail";
}

std::string LedgerTimeText(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

NoticeLedger::NoticeLedger(Connection& cn, const Clock& clock, LedgerPeriod period,
                           int maxAttempts)
    : cn_(cn), clock_(clock), period_(std::move(period)), maxAttempts_(maxAttempts) {}

std::string NoticeLedger::Key(NoticeChannel channel, const std::string& operatorId,
                              const std::string& card) {
  // The operator id's length keeps "a"+"bc" apart from "ab"+"c".
  std::string key(1, channel == NoticeChannel::kSms ? 's' : 'm');
  key.append(std::to_string(operatorId.size())).append(1, ':').append(operatorId).append(card);
  return key;
}

void NoticeLedger::Load() {
  const Variant params[] = {Variant(period_.account), Variant(period_.year),
                            Variant(period_.period)};
  std::shared_ptr<Recordset> rows;
  try {
    rows = cn_.Execute(kLoadSql, -1, params);
  } catch (const Error& e) {
    if (e.number() != errnum::kDbCommandText) throw;
    throw Error(e.number(),
                "The system database has no notice ledger (table FA_NoticeLedger), which "
                "[delivery] once_per_period needs: run schema/system.sql on it (" +
                    e.description() + ")");
  }
  const size_t user = rows->ColumnIndex("cUser_Id"), channel = rows->ColumnIndex("cChannel"),
               card = rows->ColumnIndex("sCardNum"), outcome = rows->ColumnIndex("cOutcome"),
               attempts = rows->ColumnIndex("iAttempts");
  for (; !rows->Eof(); rows->MoveNext()) {
    Stored& entry = stored_[Key(ChannelOf(TextOf(rows->FieldAt(channel))),
                                TextOf(rows->FieldAt(user)), TextOf(rows->FieldAt(card)))];
    entry.sent = TextOf(rows->FieldAt(outcome)) == kSent;
    const Variant& count = rows->FieldAt(attempts);
    entry.attempts = count.IsNull() ? 0 : ToLong(count);
  }
  rows->Close();
}

bool NoticeLedger::IsDue(NoticeChannel channel, const std::string& operatorId,
                         const std::string& card) const {
  const std::string key = Key(channel, operatorId, card);
  if (auto at = pendingAt_.find(key); at != pendingAt_.end() && pending_[at->second].sent) {
    return false;
  }
  const auto found = stored_.find(key);
  if (found == stored_.end()) return true;
  return !found->second.sent && found->second.attempts < maxAttempts_;
}

bool NoticeLedger::WasSent(NoticeChannel channel, const std::string& operatorId,
                           const std::string& card) const {
  const std::string key = Key(channel, operatorId, card);
  if (auto at = pendingAt_.find(key); at != pendingAt_.end() && pending_[at->second].sent) {
    return true;
  }
  const auto found = stored_.find(key);
  return found != stored_.end() && found->second.sent;
}

void NoticeLedger::Note(NoticeChannel channel, const std::string& operatorId,
                        const std::string& card, bool sent, std::string_view reason) {
  const std::string key = Key(channel, operatorId, card);
  if (!sent) {
    const auto found = stored_.find(key);
    if (found != stored_.end() && found->second.sent) return;
  }
  if (auto at = pendingAt_.find(key); at != pendingAt_.end()) {
    Pending& note = pending_[at->second];
    if (note.sent) return;
    note.sent = sent;
    note.reason = sent ? std::string() : std::string(reason);
    return;
  }
  pendingAt_.emplace(key, pending_.size());
  pending_.push_back({channel, operatorId, card, sent, sent ? std::string() : std::string(reason)});
}

void NoticeLedger::Write(const Pending& note, const std::string& now) {
  const Variant outcome(std::string(note.sent ? kSent : kNotSent));
  const Variant channel(std::string(NoticeChannelName(note.channel)));
  const auto found = stored_.find(Key(note.channel, note.operatorId, note.card));
  if (found != stored_.end()) {
    const Variant params[] = {outcome,
                              Variant(now),
                              Variant(note.reason),
                              Variant(period_.account),
                              Variant(period_.year),
                              Variant(period_.period),
                              Variant(note.operatorId),
                              channel,
                              Variant(note.card)};
    cn_.ExecuteNoRecords(kUpdateSql, params);
  } else {
    const Variant params[] = {Variant(period_.account), Variant(period_.year),
                              Variant(period_.period),  Variant(note.operatorId),
                              channel,                  Variant(note.card),
                              outcome,                  Variant(now),
                              Variant(now),             Variant(note.reason)};
    cn_.ExecuteNoRecords(kInsertSql, params);
  }
}

void NoticeLedger::CommitOperator() {
  if (pending_.empty()) return;
  std::vector<Pending> notes = std::move(pending_);
  pending_.clear();
  pendingAt_.clear();
  const std::string now = LedgerTimeText(clock_.Now());
  Transaction transaction(cn_);
  for (const Pending& note : notes) Write(note, now);
  transaction.Commit();
  for (const Pending& note : notes) {
    Stored& entry = stored_[Key(note.channel, note.operatorId, note.card)];
    entry.sent = entry.sent || note.sent;
    ++entry.attempts;
  }
}

}  // namespace q7
