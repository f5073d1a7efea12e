#include "notify/notice_ledger.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/conversions.h"
#include "platform/database/recordset.h"
#include "platform/database/transaction.h"
#include "platform/error.h"

namespace q7 {
namespace {

// The period's rows, a page at a time in the table's key order: a recordset
// holds every row it fetched, so one statement over a period of millions of
// rows would hold them all at once beside the notices made of them.
constexpr int kRowsPerPage = 10000;
constexpr const char* kLoadColumns =
    "cUser_Id, cChannel, sCardNum, cOutcome, iAttempts FROM ZKSystem..FA_NoticeLedger "
    "WHERE cAcc_Id = ? AND iYear = ? AND iPeriod = ?";
// With receipts: a notice that a report or bounce says failed is read as
// not sent, so that it is due again (up to max_attempts).
constexpr std::string_view kOutcomeName = "cOutcome";
constexpr std::string_view kOutcomeAfterReceipt =
    "CASE WHEN cReceipt IN ('failed', 'bounced') THEN 'not_sent' ELSE cOutcome END AS cOutcome";
// The receipt columns, which a ledger made before receipts lacks.
constexpr const char* kReceiptProbeSql =
    "SELECT cReceipt, dReceipt, cReceiptReason FROM ZKSystem..FA_NoticeLedger WHERE 1 = 0";
// A new attempt's outcome stands for itself: what a report said of the
// last one goes.
constexpr const char* kReceiptReset = ", cReceipt = '', dReceipt = '', cReceiptReason = ''";
// After the first page: the rows whose key follows the last one read. The
// leading cUser_Id >= ? lets the engine seek in the key instead of reading
// the period from its start for every page.
constexpr const char* kAfterLastRow =
    " AND cUser_Id >= ? AND (cUser_Id > ? OR cChannel > ? OR (cChannel = ? AND sCardNum > ?))";
constexpr const char* kLoadOrder = " ORDER BY cUser_Id, cChannel, sCardNum";
// One operator's rows on one channel: a prefix of the table's key.
constexpr const char* kReadBackSql =
    "SELECT cUser_Id, cChannel, sCardNum, cOutcome, iAttempts FROM ZKSystem..FA_NoticeLedger "
    "WHERE cAcc_Id = ? AND iYear = ? AND iPeriod = ? AND cUser_Id = ? AND cChannel = ?";
// Writes no row, but takes the table's write lock as any write would.
constexpr const char* kProbeSql =
    "UPDATE ZKSystem..FA_NoticeLedger SET iAttempts = iAttempts WHERE 1 = 0";
constexpr const char* kInsertHead =
    "INSERT INTO ZKSystem..FA_NoticeLedger (cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, "
    "sCardNum, cOutcome, iAttempts, dFirstAttempt, dLastAttempt, cLastReason) VALUES ";
constexpr const char* kInsertRow = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr size_t kInsertParams = 11;
// New notices go in statements of up to this many rows: one statement per
// card would cost more than the rows themselves. 1,000 parameters stay
// below the limits of SQLite (32,766) and SQL Server (2,100).
constexpr size_t kRowsPerInsert = 100;
constexpr const char* kUpdateSet =
    "UPDATE ZKSystem..FA_NoticeLedger SET cOutcome = ?, iAttempts = iAttempts + ?, "
    "dLastAttempt = ?, cLastReason = ?";
constexpr const char* kUpdateWhere =
    " WHERE cAcc_Id = ? AND iYear = ? AND iPeriod = ? AND cUser_Id = ? AND cChannel = ? AND sCardNum = ?";

// `sql` with the outcome column read as receipts have it.
std::string WithReceipts(std::string sql, bool receipts) {
  if (!receipts) return sql;
  const std::size_t at = sql.find(kOutcomeName);
  return sql.replace(at, kOutcomeName.size(), kOutcomeAfterReceipt);
}

constexpr std::string_view kHeldBack = kReasonHeldBack;
constexpr std::string_view kSent = kOutcomeSent;
constexpr std::string_view kNotSent = kOutcomeNotSent;

std::string InsertSql(size_t rows) {
  std::string sql = kInsertHead;
  for (size_t i = 0; i < rows; ++i) sql.append(i ? ", " : "").append(kInsertRow);
  return sql;
}

}  // namespace

NoticeLedger::NoticeLedger(Connection& cn, const Clock& clock, LedgerPeriod period,
                           int maxAttempts, std::vector<std::string> channels)
    : cn_(cn),
      clock_(clock),
      period_(std::move(period)),
      max_attempts_(maxAttempts),
      channels_(std::move(channels)) {}

bool NoticeLedger::Knows(std::string_view channel) const {
  for (const std::string& known : channels_) {
    if (known == channel) return true;
  }
  return false;
}

const NoticeLedger::OperatorNotices* NoticeLedger::FindOperator(
    std::string_view channel, const std::string& operatorId) const {
  if (last_ && last_->channel == channel && last_->operatorId == operatorId) return last_;
  const Key key = KeyOf(channel, operatorId);
  const auto found = operators_.find(key);
  if (found != operators_.end()) return last_ = &found->second;
  if (!released_.contains(key)) return nullptr;
  return ReadBack(channel, operatorId);
}

NoticeLedger::OperatorNotices& NoticeLedger::Notices(std::string_view channel,
                                                     const std::string& operatorId) {
  if (const OperatorNotices* found = FindOperator(channel, operatorId)) {
    // operators_ is this object's own, not const.
    return const_cast<OperatorNotices&>(*found);
  }
  OperatorNotices& made = operators_[KeyOf(channel, operatorId)];
  made.channel = channel;
  made.operatorId = operatorId;
  last_ = &made;
  return made;
}

std::optional<NoticeLedger::Known> NoticeLedger::Find(std::string_view channel,
                                                      const std::string& operatorId,
                                                      const std::string& card) const {
  const OperatorNotices* notices = FindOperator(channel, operatorId);
  if (!notices) return std::nullopt;
  if (const auto noted = notices->cards.find(card); noted != notices->cards.end()) {
    const Notice& notice = noted->second;
    return Known{notice.sent, notice.attempts, notice.noted && notice.notedSent};
  }
  const StoredNotice* row = StoredRow(*notices, card);
  if (!row) return std::nullopt;
  return Known{row->sent, row->attempts, false};
}

const NoticeLedger::StoredNotice* NoticeLedger::StoredRow(const OperatorNotices& notices,
                                                          const std::string& card) {
  const auto at = std::lower_bound(
      notices.stored.begin(), notices.stored.end(), card,
      [](const StoredNotice& row, const std::string& wanted) { return row.card < wanted; });
  return at != notices.stored.end() && at->card == card ? &*at : nullptr;
}

void NoticeLedger::SortStored(OperatorNotices& notices) {
  // The pages come in the database's order of the key, which need not be
  // the bytes' (a collation).
  std::sort(notices.stored.begin(), notices.stored.end(),
            [](const StoredNotice& a, const StoredNotice& b) { return a.card < b.card; });
  notices.stored.shrink_to_fit();
}

std::pair<const std::string*, NoticeLedger::Notice*> NoticeLedger::ToNote(
    OperatorNotices& notices, const std::string& card) {
  auto [at, made] = notices.cards.try_emplace(card);
  if (made) {
    if (const StoredNotice* row = StoredRow(notices, card)) {
      at->second.stored = true;
      at->second.sent = row->sent;
      at->second.attempts = row->attempts;
    }
  }
  return {&at->first, &at->second};
}

namespace {

// The stored attempts, or nothing when they are no whole number of 32 bits.
std::optional<int32_t> AttemptsOf(const Variant& count) {
  if (count.IsNull()) return 0;
  try {
    return ToLong(count);
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace

// The columns of kLoadSql and kReadBackSql, as TakeRow reads them.
enum LoadColumn { kUserColumn, kChannelColumn, kCardColumn, kOutcomeColumn, kAttemptsColumn };

void NoticeLedger::TakeRow(Recordset& rows, const size_t (&columns)[5],
                           OperatorNotices*& filling) const {
  const Variant& userField = rows.FieldAt(columns[kUserColumn]);
  const std::string channel = TextOrEmpty(rows.FieldAt(columns[kChannelColumn]));
  if (!Knows(channel)) {
    // Not read as another channel's: a notice of one channel says nothing
    // of the others.
    auto counted = std::find_if(unknown_rows_.begin(), unknown_rows_.end(),
                                [&](const auto& entry) { return entry.first == channel; });
    if (counted == unknown_rows_.end()) counted = unknown_rows_.insert(unknown_rows_.end(), {channel, 0});
    ++counted->second;
    filling = nullptr;
    return;
  }
  // The rows come by operator: most go where the last one went.
  const bool same = filling && filling->channel == channel && !userField.IsNull() &&
                    userField.kind() == VariantKind::String &&
                    userField.AsString() == filling->operatorId;
  if (!same) {
    const std::string userId = TextOrEmpty(userField);
    auto [at, made] = operators_.try_emplace(KeyOf(channel, userId));
    if (made) {
      at->second.channel = channel;
      at->second.operatorId = userId;
    }
    filling = &at->second;
  }
  OperatorNotices& notices = *filling;
  StoredNotice& row = notices.stored.emplace_back();
  row.card = TextOrEmpty(rows.FieldAt(columns[kCardColumn]));
  const std::optional<int32_t> count = AttemptsOf(rows.FieldAt(columns[kAttemptsColumn]));
  if (!count) {
    // One bad row must not stop the alert of every operator: its notice is
    // neither told again nor counted as sent.
    *warnings_ << "q7faalert: notice ledger row "
               << LedgerRowKey(period_.account, period_.year, std::to_string(period_.period),
                               notices.operatorId, channel, row.card)
               << ": iAttempts is no whole number from -2147483648 to 2147483647; taken as given up\n";
    row.sent = false;
    row.attempts = max_attempts_;
    notices.unreadableRow = true;
    return;
  }
  row.sent = TextOrEmpty(rows.FieldAt(columns[kOutcomeColumn])) == kSent;
  row.attempts = *count;
}

namespace {

void ColumnsOf(const Recordset& rows, size_t (&columns)[5]) {
  columns[kUserColumn] = rows.ColumnIndex("cUser_Id");
  columns[kChannelColumn] = rows.ColumnIndex("cChannel");
  columns[kCardColumn] = rows.ColumnIndex("sCardNum");
  columns[kOutcomeColumn] = rows.ColumnIndex("cOutcome");
  columns[kAttemptsColumn] = rows.ColumnIndex("iAttempts");
}

}  // namespace

namespace {

std::string LoadSql(SqlDialect dialect, bool afterLastRow, bool receipts) {
  const std::string count = std::to_string(kRowsPerPage);
  std::string sql = dialect == SqlDialect::kTransactSql ? "SELECT TOP " + count + " " : "SELECT ";
  sql.append(kLoadColumns).append(afterLastRow ? kAfterLastRow : "").append(kLoadOrder);
  sql = WithReceipts(sql, receipts);
  if (dialect != SqlDialect::kTransactSql) sql.append(" LIMIT ").append(count);
  return sql;
}

}  // namespace

void NoticeLedger::Load(std::ostream& warnings) {
  warnings_ = &warnings;
  std::vector<Variant> params = {Variant(period_.account), Variant(period_.year),
                                 Variant(period_.period)};
  std::shared_ptr<Recordset> rows;
  if (receipts_) ProveReceiptColumns();
  try {
    rows = cn_.Execute(LoadSql(cn_.Dialect(), false, receipts_), -1, params);
  } catch (const Error& e) {
    throw LedgerStatementError(e);
  }
  const std::string nextSql = LoadSql(cn_.Dialect(), true, receipts_);
  size_t columns[5];
  ColumnsOf(*rows, columns);
  OperatorNotices* filling = nullptr;
  for (;;) {
    size_t read = 0;
    for (; !rows->Eof(); rows->MoveNext(), ++read) TakeRow(*rows, columns, filling);
    if (read < static_cast<size_t>(kRowsPerPage)) break;
    // The key of the page's last row, as the database holds it.
    rows->MoveFirst();
    for (size_t row = 1; row < read; ++row) rows->MoveNext();
    const Variant user = rows->FieldAt(columns[kUserColumn]),
                  channel = rows->FieldAt(columns[kChannelColumn]),
                  card = rows->FieldAt(columns[kCardColumn]);
    rows->Close();
    params.resize(3);
    params.insert(params.end(), {user, user, channel, channel, card});
    rows = cn_.Execute(nextSql, -1, params);
  }
  rows->Close();
  for (auto& [key, notices] : operators_) SortStored(notices);
  WarnOfUnknownRows();
}

void NoticeLedger::KeepReceipts() { receipts_ = true; }

void NoticeLedger::ProveReceiptColumns() {
  try {
    cn_.Execute(kReceiptProbeSql)->Close();
  } catch (const Error& e) {
    try {
      cn_.Execute("SELECT iAttempts FROM ZKSystem..FA_NoticeLedger WHERE 1 = 0")->Close();
    } catch (const Error& noTable) {
      throw LedgerStatementError(noTable);
    }
    throw Error(e.number(),
                "The notice ledger (FA_NoticeLedger) has no receipt columns (cReceipt, dReceipt, "
                "cReceiptReason), which [delivery] receipts needs: add them as docs/ledger.md shows (" +
                    e.description() + ")");
  }
}

int32_t NoticeLedger::NextAttempt(std::string_view channel, const std::string& operatorId,
                                  std::span<const std::string> cards) const {
  int32_t last = 0;
  for (const std::string& card : cards) {
    const std::optional<Known> notice = Find(channel, operatorId, card);
    if (notice && notice->attempts > last) last = notice->attempts;
  }
  return last + 1;
}

void NoticeLedger::WarnOfUnknownRows() const {
  if (unknown_rows_.empty()) return;
  std::string line =
      "q7faalert: notice ledger: rows of a channel this run does not know, left as they are:";
  for (size_t i = 0; i < unknown_rows_.size(); ++i) {
    line += i ? ", \"" : " \"";
    AppendShownText(line, unknown_rows_[i].first);
    line += "\" (" + std::to_string(unknown_rows_[i].second) + ")";
  }
  *warnings_ << line << "\n";
}

const NoticeLedger::OperatorNotices* NoticeLedger::ReadBack(std::string_view channel,
                                                            const std::string& operatorId) const {
  const Key key = KeyOf(channel, operatorId);
  released_.erase(key);
  const Variant params[] = {Variant(period_.account), Variant(period_.year),
                            Variant(period_.period), Variant(operatorId),
                            Variant(std::string(channel))};
  std::shared_ptr<Recordset> rows = cn_.Execute(WithReceipts(kReadBackSql, receipts_), -1, params);
  size_t columns[5];
  ColumnsOf(*rows, columns);
  OperatorNotices* filling = nullptr;
  for (; !rows->Eof(); rows->MoveNext()) {
    // A database whose text comparison ignores case or trailing blanks
    // matches more than this operator: the load keys by the exact text.
    if (TextOrEmpty(rows->FieldAt(columns[kUserColumn])) != operatorId ||
        TextOrEmpty(rows->FieldAt(columns[kChannelColumn])) != channel) {
      continue;
    }
    TakeRow(*rows, columns, filling);
  }
  rows->Close();
  const auto found = operators_.find(key);
  if (found == operators_.end()) return nullptr;
  SortStored(found->second);
  return last_ = &found->second;
}

void NoticeLedger::Release(std::span<const Noted> notes) {
  last_ = nullptr;
  // The keys first: notes share an operator, whose entry goes with the first.
  std::vector<Key> keys;
  const OperatorNotices* previous = nullptr;
  for (const Noted& note : notes) {
    if (note.of == previous || note.of->unreadableRow) continue;
    previous = note.of;
    keys.push_back(KeyOf(note.of->channel, note.of->operatorId));
  }
  for (Key& key : keys) {
    if (operators_.erase(key)) released_.insert(std::move(key));
  }
}

void NoticeLedger::ProveWritable() {
  try {
    Transaction probe(cn_);
    cn_.ExecuteNoRecords(kProbeSql, {});
  } catch (const Error& e) {
    throw Error(e.number(),
                "The notice ledger (table FA_NoticeLedger) cannot be written, which [delivery] "
                "once_per_period needs before anything is sent (" + e.description() + ")");
  }
}

bool NoticeLedger::IsDue(std::string_view channel, const std::string& operatorId,
                         const std::string& card) const {
  const std::optional<Known> notice = Find(channel, operatorId, card);
  if (!notice) return true;
  if (notice->notedSent) return false;
  return !notice->sent && notice->attempts < max_attempts_;
}

bool NoticeLedger::WasSent(std::string_view channel, const std::string& operatorId,
                           const std::string& card) const {
  const std::optional<Known> notice = Find(channel, operatorId, card);
  return notice && (notice->sent || notice->notedSent);
}

NoticeState NoticeLedger::StateOf(std::string_view channel, const std::string& operatorId,
                                 std::span<const std::string> cards) const {
  bool sent = true;
  for (const std::string& card : cards) {
    if (IsDue(channel, operatorId, card)) return NoticeState::kDue;
    sent = sent && WasSent(channel, operatorId, card);
  }
  if (cards.empty()) return NoticeState::kDue;
  return sent ? NoticeState::kAlreadySent : NoticeState::kGivenUp;
}

void NoticeLedger::Note(std::string_view channel, const std::string& operatorId,
                        const std::string& card, bool sent, std::string_view reason) {
  OperatorNotices& notices = Notices(channel, operatorId);
  const auto [noteCard, at] = ToNote(notices, card);
  Notice& notice = *at;
  if (!sent && notice.sent) return;
  const bool notedBefore = notice.noted;
  if (notedBefore) {
    if (notice.notedSent) return;
  } else {
    notice.noted = true;
    noted_.push_back({&notices, noteCard, &notice});
  }
  // A transport failure says nothing of the notice: it uses no attempt, so
  // that a server down run after run never uses up max_attempts.
  const bool attempt = sent || reason != kReasonConnectionFailed;
  notice.notedAttempt = (notedBefore && notice.notedAttempt) || attempt;
  notice.notedSent = sent;
  notice.reason.assign(sent ? std::string_view() : reason);
}

void NoticeLedger::NoteHeldBack(std::string_view channel, const std::string& operatorId,
                                const std::string& card) {
  OperatorNotices& notices = Notices(channel, operatorId);
  const auto [noteCard, at] = ToNote(notices, card);
  Notice& notice = *at;
  if (notice.sent || notice.noted) return;
  notice.noted = true;
  noted_.push_back({&notices, noteCard, &notice});
  notice.notedSent = false;
  notice.notedAttempt = false;
  notice.reason.assign(kHeldBack);
}

void NoticeLedger::Insert(std::span<const Noted> notes, const std::string& now) {
  std::vector<Variant> params;
  params.reserve(notes.size() * kInsertParams);
  for (const Noted& note : notes) {
    params.emplace_back(period_.account);
    params.emplace_back(period_.year);
    params.emplace_back(period_.period);
    params.emplace_back(note.of->operatorId);
    params.emplace_back(note.of->channel);
    params.emplace_back(*note.card);
    params.emplace_back(std::string(note.notice->notedSent ? kSent : kNotSent));
    params.emplace_back(note.notice->notedAttempt ? 1 : 0);
    params.emplace_back(now);
    params.emplace_back(now);
    params.emplace_back(note.notice->reason);
  }
  cn_.ExecuteNoRecords(InsertSql(notes.size()), params);
}

void NoticeLedger::Update(const Noted& note, const std::string& now) {
  const Variant params[] = {Variant(std::string(note.notice->notedSent ? kSent : kNotSent)),
                            Variant(note.notice->notedAttempt ? 1 : 0),
                            Variant(now),
                            Variant(note.notice->reason),
                            Variant(period_.account),
                            Variant(period_.year),
                            Variant(period_.period),
                            Variant(note.of->operatorId),
                            Variant(note.of->channel),
                            Variant(*note.card)};
  cn_.ExecuteNoRecords(std::string(kUpdateSet) + (receipts_ ? kReceiptReset : "") + kUpdateWhere, params);
}

void NoticeLedger::CommitOperator() {
  if (noted_.empty()) return;
  std::vector<Noted> notes = std::move(noted_);
  noted_.clear();
  // The notes are dropped whatever becomes of the commit.
  struct Unnote {
    std::vector<Noted>& notes;
    ~Unnote() {
      for (const Noted& note : notes) note.notice->noted = false;
    }
  } unnote{notes};
  std::vector<Noted> fresh;
  const std::string now = LedgerTimeText(clock_.Now());
  Transaction transaction(cn_);
  for (const Noted& note : notes) {
    if (note.notice->stored) {
      Update(note, now);
    } else {
      fresh.push_back(note);
    }
  }
  for (size_t at = 0; at < fresh.size(); at += kRowsPerInsert) {
    Insert(std::span<const Noted>(fresh).subspan(at, std::min(kRowsPerInsert, fresh.size() - at)), now);
  }
  transaction.Commit();
  for (const Noted& note : notes) {
    Notice& notice = *note.notice;
    notice.stored = true;
    notice.sent = notice.sent || notice.notedSent;
    if (notice.notedAttempt) ++notice.attempts;
    notice.noted = false;
  }
  Release(notes);
  notes.clear();  // nothing left for Unnote to touch
}

}  // namespace q7
